#include "boundary/boundary_cards.hpp"

#include <cmath>
#include <iostream>

#include "boundary/bid_files.hpp"
#include "boundary/bnd_block.hpp"
#include "boundary/bnd_card_values.hpp"
#include "boundary/bnd_kinds.hpp"
#include "boundary/bnd_records.hpp"
#include "boundary/bnd_string_uses.hpp"
#include "boundary/boundary_hooks.hpp"
#include "boundary/tide_table.hpp"
#include "control/card_readers.hpp"
#include "control/fixed_format.hpp"
#include "control/free_reader.hpp"
#include "control/line_reader.hpp"
#include "control/math_constants.hpp"
#include "control/messages.hpp"
#include "control/run_control.hpp"
#include "control/text_utils.hpp"
#include "hydro/hydro_settings.hpp"

namespace qel {

using namespace bnd_detail;

namespace {

constexpr int old_block_max_lines = 37;

// The tidal record an older constituent block fills: the last one when a
// cell-string card waits for it, else a new one.
bnd_tide& old_block_record(bnd_state& bs) {
    if (!bs.tide_pending) bnd_tide_add(bs);
    return bs.tidestr(bnd_count(bs.tidestr));
}

// Older constituent block: lines "TIDAL_CONSTITUENT_<name> amplitude phase",
// the name in characters 19 to 24 of the first token. Phases in degrees.
void old_tidal_block_read(line_reader& cards, bnd_state& bs) {
    const tide_table t = tide_const_table(0);
    std::vector<int> list;
    std::array<float, ntide_const> amp{}, phase{};
    constituent_lines given;
    bool ended = false;
    const std::string block = block_begin_word(cards, "TIDAL_CONSTITUENTS_BEGIN");
    for (int n = 1; n <= old_block_max_lines; ++n) {
        if (!cards.next()) return;  // end of the card file: nothing is stored
        std::string token = first_token(cards.line());
        if (token.size() > 32) token.resize(32);
        const std::string name = token.size() > 18 ? const_name(token.substr(18)) : std::string();
        if (name.starts_with("_END")) {
            cards.backspace();  // the end card goes back to the card loop
            ended = true;
            break;
        }
        // A constituent line names its constituent after the 18 characters
        // of "TIDAL_CONSTITUENT_": a name there outside the table ends the
        // run, as one given twice does (both would change the tide without
        // a word).
        int k = tide_const_index(name);
        if (k == 0 && token.starts_with("TIDAL_CONSTITUENT_")) k = constituent_index(cards, name);
        if (k == 0) {
            // A line that names no constituent adds nothing: said so, unless
            // it is a comment.
            if (!token.empty() && !is_comment(token)) block_card_unknown(cards, token, block);
            continue;
        }
        given.add(cards, name, "Tidal constituent");
        free_reader r(cards.line());
        std::string tok;
        float a = 0.0f, p = 0.0f;
        r.read(tok, a, p);
        card_line_read(cards, r);
        if (r.status() != read_status::ok || r.values_read() < 3)
            card_value_error(cards, cards.line(), "  Missing or unreadable amplitude and phase");
        refuse_left_over(cards, cards.line(), r.rest_of_line(), "the amplitude and phase");
        card_check_range(cards, "TIDAL_CONSTITUENT amplitude", a, card_range::at_least(0.0));
        amp[static_cast<std::size_t>(k - 1)] = a;
        phase[static_cast<std::size_t>(k - 1)] = p;
        list.push_back(k);
    }
    if (!ended) block_cut_warning(cards, "TIDAL_CONSTITUENTS_BEGIN", old_block_max_lines);
    bnd_tide& r = old_block_record(bs);
    const std::size_t nc = list.size();
    r.nconst = static_cast<int>(nc);
    r.tcname = vec1<std::string>(nc);
    r.tcamp = vec1<float>(nc);
    r.tcphase = vec1<float>(nc);
    r.tcspeed = vec1<float>(nc);
    r.tcfact = vec1<float>(nc, 1.0f);
    r.tceqarg = vec1<float>(nc, 0.0f);
    for (std::size_t j = 0; j < nc; ++j) {
        const std::size_t k = static_cast<std::size_t>(list[j] - 1);
        const auto jj = static_cast<std::ptrdiff_t>(j) + 1;
        r.tcname(jj) = const_name(t.name[k]);
        r.tcamp(jj) = amp[k];
        r.tcphase(jj) = phase[k] * deg2rad_f;
        r.tcspeed(jj) = t.speed[k] * deg2rad_f;
    }
    std::cout << " Tidal Constituents read\n";
}

// Older harmonic block: "HARMONIC amplitude phase speed" (speed times 180 in
// degrees per hour) or "<name> speed amplitude phase".
void old_harmonic_block_read(line_reader& cards, bnd_state& bs) {
    std::vector<float> speed, amp, phase;
    constituent_lines given;
    bool ended = false;
    const std::string block = block_begin_word(cards, "HARMONIC_BEGIN");
    for (int n = 1; n <= old_block_max_lines && !ended; ++n) {
        if (!cards.next()) {
            ended = true;
            break;
        }
        std::string token = first_token(cards.line());
        if (token.size() > 32) token.resize(32);
        if (is_comment(token)) continue;
        if (is_one_of(token, {"HARMONIC_END", "HARMONICS_END", "HARMONIC_COMPONENTS_END", "END"})) {
            cards.backspace();
            ended = true;
            break;
        }
        free_reader r(cards.line());
        std::string tok;
        float v1 = 0.0f, v2 = 0.0f, v3 = 0.0f;
        r.read(tok, v1, v2, v3);
        card_line_read(cards, r);
        if (r.status() != read_status::ok || r.values_read() < 4) {
            // A line that cannot be read as a component ends the block.
            diag_warning(block_card_unknown_line(token, block) + "; the block ends there",
                         "  A component line is a name followed by three numbers", card_location(cards));
            ended = true;
            break;
        }
        refuse_left_over(cards, cards.line(), r.rest_of_line(), "the three numbers of the component");
        if (token.starts_with("HARM")) {
            amp.push_back(v1);
            phase.push_back(v2);
            speed.push_back(v3 * 180.0f);
        } else {
            speed.push_back(v1);
            amp.push_back(v2);
            phase.push_back(v3);
        }
        card_check_range(cards, token + " amplitude", amp.back(), card_range::at_least(0.0));
        given.add(cards, number_text(speed.back(), 9), "Harmonic speed", number_text(speed.back()));
    }
    if (!ended) block_cut_warning(cards, "HARMONIC_BEGIN", old_block_max_lines);
    bnd_tide& r = old_block_record(bs);
    const std::size_t nc = amp.size();
    // Harmonics take no nodal corrections; corrections a card asked for
    // are refused with a warning once every card is read.
    if (r.nodalcor_card.empty()) r.nodalcor = false;
    r.nconst = static_cast<int>(nc);
    r.tcamp = vec1<float>(nc);
    r.tcspeed = vec1<float>(nc);
    r.tcphase = vec1<float>(nc);
    for (std::size_t j = 0; j < nc; ++j) {
        const auto jj = static_cast<std::ptrdiff_t>(j) + 1;
        r.tcamp(jj) = amp[j];
        r.tcspeed(jj) = speed[j] * deg2rad_f;
        r.tcphase(jj) = phase[j] * deg2rad_f;
    }
    std::cout << " Harmonic components read\n";
}

std::string card_place_text(const line_reader& cards, std::string_view card) {
    return std::string(card) + " at line " + std::to_string(cards.line_number()) + " of " + cards.name();
}

// Reads the string of an older cell-string card into a record head; a string
// that a boundary acts on already ends the run.
template <class R>
void old_string(line_reader& cards, const run_control& rc, std::string_view card, bnd_state& bs, R& r,
                bnd_kind older = bnd_kind::none) {
    card_read_cellstring(cards, rc.flow_path, r.bidfile, r.bidpath, r.idcs, bid_ref_parse);
    r.strtype = bnd_cellstring;
    bnd_string_claim(bs, r.strtype, r.bidfile, r.idcs, r.bidpath, card_place_text(cards, card), older);
}

// Tidal records whose constituents are harmonics (speeds given, no table
// names) take no nodal corrections: a card that asked for them is named in a
// warning, and the harmonics are used as given.
void harmonics_without_corrections(bnd_state& bs) {
    for (int i = 1; i <= bnd_count(bs.tidestr); ++i) {
        bnd_tide& r = bs.tidestr(i);
        if (!r.nodalcor || r.nconst <= 0) continue;
        bool harmonics = static_cast<int>(r.tcname.size()) < r.nconst;
        for (int j = 1; j <= r.nconst && !harmonics; ++j) harmonics = tide_const_index(r.tcname(j)) == 0;
        if (!harmonics) continue;
        r.nodalcor = false;
        if (r.nodalcor_card.empty()) continue;
        diag_warning("TIDAL_CORRECTIONS ON applies to constituents of the tidal table only",
                     "  Tidal boundary " + std::to_string(i) +
                         " is given as harmonics (speed, amplitude, phase): they are used as given,",
                     "  without nodal factors or equilibrium arguments", "  " + r.nodalcor_card);
        r.nodalcor_card.clear();
    }
}

// A direction on a card (degrees clockwise from north) in grid degrees,
// wrapped once into [0, 360].
float grid_direction(float card_deg, float grid_angle) {
    float d = 90.0f - grid_angle - card_deg;
    if (d < 0.0f) {
        d += 360.0f;
    } else if (d > 360.0f) {
        d -= 360.0f;
    }
    return d;
}

double parent_start_shift(const parent_sim& p, double start_jday, double& hours) {
    hours = p.pstarthrs;
    if (p.pstart_given == parent_start_date) {
        hours = (p.pstartday - start_jday) * 24.0;
        return p.pstartday;
    }
    if (p.pstart_given == parent_start_offset) return p.pstarthrs / 24.0 + start_jday;
    return p.pstartday;
}

}  // namespace

void bnd_default(bnd_state& bs) {
    bs = bnd_state{};
}

bool bnd_cards(std::string_view name_in, line_reader& cards, const run_control& rc, bnd_state& bs) {
    const std::string_view name = text_trimmed(name_in);
    if (is_one_of(name, {"BOUNDARY_VELOCITY_DAMPING", "VELOCITY_DAMPING"})) {
        bs.veldamp = card_clamp_real(cards, name, card_float(cards), 0.0f, 100.0f);
    } else if (name == "BOUNDARY_BEGIN") {
        bnd_block_read(cards, bnd_card_env{rc.flow_path, rc.mp_file}, bs);
    } else if (name == "QDRIVER_CELLSTRING") {
        bnd_flux& r = bnd_flux_add(bs);
        old_string(cards, rc, name, bs, r);
        r.qfile = r.bidfile;
        r.qpath = r.bidpath;
    } else if (name == "TIDAL_CELLSTRING" || name == "HARMONIC_CELLSTRING") {
        if (!bs.tide_first) bnd_tide_add(bs);
        bnd_tide& r = bs.tidestr(bnd_count(bs.tidestr));
        old_string(cards, rc, name, bs, r);
        r.nodalcor = name == "TIDAL_CELLSTRING";
        r.nodalcor_card.clear();
        bs.tide_pending = !bs.tide_first;
        bs.tide_first = false;
    } else if (name == "TIDAL_CONSTITUENTS_BEGIN" ||
               is_one_of(name, {"HARMONIC_BEGIN", "HARMONICS_BEGIN", "HARMONIC_COMPONENTS_BEGIN"})) {
        bs.tide_first = true;
        if (name == "TIDAL_CONSTITUENTS_BEGIN") {
            old_tidal_block_read(cards, bs);
        } else {
            old_harmonic_block_read(cards, bs);
        }
        if (bs.tide_pending) {
            bs.tide_pending = false;
            bs.tide_first = false;
        }
    } else if (is_one_of(name, {"TIDAL_CONSTITUENTS_END", "END", "HARMONIC_END", "HARMONICS_END",
                                "HARMONIC_COMPONENTS_END"})) {
        // end line of an older block: nothing to do
    } else if (name == "TIDAL_CORRECTIONS") {
        if (bs.tidestr.empty())
            diag_error("TIDAL_CORRECTIONS given before any tidal boundary", card_location(cards));
        bnd_tide& r = bs.tidestr(bnd_count(bs.tidestr));
        card_read_onoff(cards, r.nodalcor);
        r.nodalcor_card = r.nodalcor ? card_place_text(cards, name) : std::string();
    } else if (name == "HDRIVER_CELLSTRING") {
        bnd_wse& r = bnd_wse_add(bs);
        old_string(cards, rc, name, bs, r);
        r.wsefile = r.bidfile;
        r.wsepath = r.bidpath;
    } else if (name == "MULTI_HDRIVER_CELLSTRING") {
        bnd_mwse& r = bnd_mwse_add(bs);
        old_string(cards, rc, name, bs, r, bnd_kind::mwse);
        r.wsefile = r.bidfile;
        r.wsepath = r.bidpath;
    } else if (is_one_of(name, {"MULTI_VDRIVER_CELLSTRING", "MULTI_HVDRIVER_CELLSTRING"})) {
        bnd_mwsevel& r = bnd_mwsevel_add(bs);
        old_string(cards, rc, name, bs, r, bnd_kind::mwsevel);
        r.wsefile = r.velfile = r.bidfile;
        r.wsepath = r.velpath = r.bidpath;
    } else if (is_one_of(name, {"CROSS-SHORE_CELLSTRING", "CROSS_SHORE_CELLSTRING"})) {
        bnd_xshore& r = bnd_xshore_add(bs);
        old_string(cards, rc, name, bs, r);
        r.card = card_place_text(cards, name);
    } else {
        return false;
    }
    return true;
}

void bnd_cards_resolve(int start_year, double start_jday, float grid_angle, bnd_state& bs) {
    const tide_table t = tide_const_table(start_year);
    harmonics_without_corrections(bs);
    // Directions and gradients of the cards into the grid frame: directions
    // from north into grid degrees (or radians), the card's east and north
    // gradients turned by the grid angle a; nodal factors and equilibrium
    // arguments of named constituents from the table.
    const float a = grid_angle * deg2rad_f;
    bool uses_table = false;
    bnd_each_string(
        bs,
        bnd_overload{
            [&](bnd_flux& r) {
                r.qangle = r.qangle_card == bnd_unset ? bnd_unset : grid_direction(r.qangle_card, grid_angle);
            },
            [&](bnd_tide& r) {
                r.incang = r.incang_card == bnd_unset ? bnd_unset
                                                      : grid_direction(r.incang_card, grid_angle) * deg2rad_f;
                for (int j = 1; j <= r.nconst && static_cast<std::size_t>(j) <= r.tcname.size(); ++j) {
                    const int k = tide_const_index(r.tcname(j));
                    if (k == 0) continue;
                    uses_table = true;
                    r.tcfact(j) = t.fact[static_cast<std::size_t>(k - 1)];
                    r.tceqarg(j) = t.eqarg[static_cast<std::size_t>(k - 1)] * deg2rad_f;
                }
            },
            [&](bnd_wse& r) {
                r.wsegradx = r.wsegradx_card * std::cos(a) + r.wsegrady_card * std::sin(a);
                r.wsegrady = r.wsegrady_card * std::cos(a) - r.wsegradx_card * std::sin(a);
            },
            [&](bnd_tdbwse&) { uses_table = true; },
            [&](bnd_tdbwsevel&) { uses_table = true; },
            [](auto&) {},
        });
    if (uses_table && !tide_year_in_table(start_year)) {
        diag_warning("Start year " + std::to_string(start_year) + " is outside the tidal constituent table",
                     "  Nodal factors of 1 and equilibrium arguments of 0 are used",
                     "  The table covers the years " + std::to_string(tide_table_first_year) + " to " +
                         std::to_string(tide_table_last_year));
    }
    for (int i = 1; i <= bs.nparsim; ++i) {
        parent_sim& p = bs.parsim(i);
        double hours = 0.0;
        const double day = parent_start_shift(p, start_jday, hours);
        p.pstartday = day;
        p.pstarthrs = hours;
    }
    bs.cards_resolved = true;
}

}  // namespace qel
