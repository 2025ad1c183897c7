/*
 * Reads the roller settings from cards, reconciles them with the run mode and the wave mass flux,
 * prints them, and prepares the arrays that the roller solver works on. All state sits in one
 * roller_ctrl that is passed from call to call. Defaults come first, then the cards, then the flux
 * check, then the run mode check, and the allocation last, at the first coupling step. The solver
 * ends the run if the energy field or the spacings do not fit the wave grid, so allocation must
 * come before it.
 */
#include "steering/roller.hpp"

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "control/card_no_unit.hpp"
#include "control/card_readers.hpp"
#include "control/fixed_format.hpp"
#include "control/messages.hpp"
#include "steering/steer_records.hpp"

namespace qel {

namespace {

// Both the scheme rule and the test for an unknown word cut the text to this length, so they judge
// the same characters.
constexpr std::size_t scheme_word_length = 37;  // the scheme word is read as a 37-character text

bool is_one_of(std::string_view name, std::initializer_list<std::string_view> names) {
    for (std::string_view n : names)
        if (name == n) return true;
    return false;
}

// Spacings along one axis from the cell centres `xc` and sizes `d` of n cells:
// centred spacing d2 and spacing to the next cell d1. An axis of one cell has
// no neighbour: both are its cell size.
void axis_spacing(int n, const vec1<float>& xc, const vec1<float>& d, vec1<float>& d2, vec1<float>& d1) {
    d2.assign(static_cast<std::size_t>(n), 0.0f);
    d1.assign(static_cast<std::size_t>(n), 0.0f);
    // Without this branch the differences below would be zero, and the solver divides by these
    // spacings.
    if (n == 1) {
        d2(1) = d1(1) = d(1);
        return;
    }
    // Centres 5, 15, 30 give d2 = 10, 25, 15 and d1 = 10, 15, 15. The last cell has no next one
    // and repeats d1(n - 1), which the ascending loop has already filled.
    for (int i = 1; i <= n; ++i) {
        // x(i+1) - x(i-1) inside, one-sided at both ends
        d2(i) = xc(std::min(i + 1, n)) - xc(std::max(i - 1, 1));
        d1(i) = i < n ? xc(i + 1) - xc(i) : d1(n - 1);
    }
}

}  // namespace

void roller_default(roller_ctrl& rc) {
    // Replaces the arrays along with the settings, so after this the roller needs roller_alloc
    // again before it can run.
    rc = roller_ctrl{};
}

int roller_scheme_of(std::string_view word) {
    if (word.size() > scheme_word_length) word = word.substr(0, scheme_word_length);
    // The comparison is case-sensitive and by prefix: "LAX-W" gives 2, "UPWIND2" gives 3, while
    // "lax" and plain "UPWIND" fall through to 1.
    if (word.starts_with("LAX")) return rol_lax;
    if (word.starts_with("UPWIND2") || word.starts_with("SOU")) return rol_upwind2;
    return rol_upwind1;
}

bool roller_cards(std::string_view name, line_reader& cards, roller_ctrl& rc) {
    if (is_one_of(name, {"CALC_ROLLER", "SURFACE_ROLLER", "ROLLER"})) {
        card_read_onoff(cards, rc.roller_on);
    } else if (is_one_of(name, {"ROLLER_DISSIPATION_COEFFICIENT", "ROLLER_DISSIPATION_COEF"})) {
        rc.rol_diss_coef = card_line_value<float>(cards, "a real number");
        card_refuse_unit_word(cards);
    } else if (is_one_of(name, {"ROLLER_EFFICIENCY_COEFFICIENT", "ROLLER_EFFICIENCY_COEF"})) {
        rc.rol_eff_coef = card_line_value<float>(cards, "a real number");
        card_refuse_unit_word(cards);
    } else if (name == "ROLLER_NORM_TOLERANCE") {
        rc.rol_tol = card_line_value<float>(cards, "a real number");
        card_refuse_unit_word(cards);
    } else if (is_one_of(name, {"ROLLER_SCHEME", "ROLLER_TRANSPORT_SCHEME", "ROLLER_ADVECTION_SCHEME"})) {
        // UPWIND1 and any word the scheme rule does not know give the
        // first-order scheme; the latter are named in a warning.
        static constexpr card_word schemes[] = {{"UPWIND1", rol_upwind1},
                                                {"LAX", rol_lax, 3},
                                                {"UPWIND2", rol_upwind2, 7},
                                                {"SOU", rol_upwind2, 3}};
        const std::string word = card_line_value<std::string>(cards, "a scheme name");
        rc.rol_scheme = roller_scheme_of(word);
        // The scheme is already set at this point; the lookup only decides whether to warn. The
        // prefixes in the table have to stay in step with roller_scheme_of, or the warning would
        // contradict the scheme in use.
        if (card_word_match(word.substr(0, std::min(word.size(), scheme_word_length)), schemes) == nullptr)
            card_word_warning(cards, name, word, schemes, {}, "UPWIND1");
    } else {
        // Nothing has been read from the card line here, so the caller can still offer the name
        // elsewhere.
        return false;
    }
    return true;
}

std::vector<std::string> roller_summary_lines(const roller_ctrl& rc) {
    std::vector<std::string> out{""};
    if (!rc.roller_on) {
        out.push_back("Roller Model:                   OFF");
        return out;
    }
    out.push_back("Roller Model:                   ON");
    out.push_back(rc.roller_flux ? "  Mass Flux:                    ON"
                                 : "  Mass Flux:                    OFF");
    out.push_back("  Dissipation Coefficient:     " + format_f(rc.rol_diss_coef, 6, 2));
    out.push_back("  Wave Breaking Efficiency:    " + format_f(rc.rol_eff_coef, 6, 2));
    switch (rc.rol_scheme) {
        case rol_upwind1:
            out.push_back("  Transport Scheme:             UPWIND1");
            break;
        case rol_lax:
            out.push_back("  Transport Scheme:             LAX");
            break;
        default:
            out.push_back("  Transport Scheme:             UPWIND2");
            break;
    }
    return out;
}

void roller_print(const roller_ctrl& rc) {
    diag_print_lines(roller_summary_lines(rc));
}

void roller_check_mode(int run_mode, roller_ctrl& rc) {
    if (!rc.roller_on || run_mode == 3) return;
    diag_warning("The surface roller is computed only with the wave model run in QEL-Flow",
                 "  Run mode " + std::to_string(run_mode) + ": Roller Model switched OFF");
    // The flux goes off together with the roller because roller_check_flux has already run and
    // will not catch it.
    rc.roller_on = false;
    rc.roller_flux = false;
}

void roller_check_flux(bool wave_flux, const card_place& card, roller_ctrl& rc) {
    // A flux that is already off passes silently, which is why this check precedes
    // roller_check_mode: the other order would clear the flux first and lose the warning that
    // names the card.
    if (!rc.roller_flux || (rc.roller_on && wave_flux)) return;
    if (card.given())
        diag_warning(card.card + " ON is not used: the roller's mass flux adds to the waves' mass flux",
                     rc.roller_on ? "  Using OFF: it acts with WAVE_FLUX ON"
                                  : "  Using OFF: it acts with CALC_ROLLER ON and WAVE_FLUX ON",
                     card.where);
    rc.roller_flux = false;
}

void roller_alloc(const steer_ctrl& sc, const wave_wgrid& wg, roller_ctrl& rc) {
    // The spacings are filled even with the roller off, since the cell centres and sizes are
    // available only at this step.
    axis_spacing(sc.wave_ni, wg.xc_wg, wg.dx_wg, rc.rol_dx2, rc.rol_dx1);
    axis_spacing(sc.wave_nj, wg.yc_wg, wg.dy_wg, rc.rol_dy2, rc.rol_dy1);
    if (!rc.roller_on) {
        rc.roller_flux = false;
        return;
    }
    const int ni = sc.wave_ni, nj = sc.wave_nj;
    // Zero energy is the starting state of the first run; each later run continues from what rol_e
    // then holds.
    for (mat1<float>* a : {&rc.rol_e, &rc.rol_fx, &rc.rol_fy, &rc.rol_diss}) a->resize(ni, nj, 0.0f);
    roller_work_size(ni, nj, rc.work);
}

}  // namespace qel
