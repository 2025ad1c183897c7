/*
 * Turns one boundary block of a card file into one record of the boundary state. bnd_block_read
 * collects the sub-blocks' values in a bnd_block_values, where bnd_source_add notes what gives a
 * forcing and bnd_setting_note what merely adjusts one. After the last line the kind is settled
 * from those notes and the seen flags, the block is checked, a nested boundary is tied to its
 * parent simulation, and append_record copies the values into the record type of that kind. The
 * order matters: the checks and the parent index must be done before the record is filled.
 */
#include "boundary/bnd_block.hpp"

#include <algorithm>
#include <filesystem>

#include "boundary/bid_files.hpp"
#include "boundary/bnd_card_values.hpp"
#include "boundary/bnd_records.hpp"
#include "boundary/bnd_string_uses.hpp"
#include "control/card_readers.hpp"
#include "control/input_guard.hpp"
#include "control/line_reader.hpp"
#include "control/messages.hpp"
#include "control/text_utils.hpp"

namespace qel {

using namespace bnd_detail;

namespace {

// The error_code overload keeps exists() from throwing on a path that cannot be examined; such a
// path, like an empty name, counts as absent.
bool file_exists(const std::string& name) {
    std::error_code ec;
    return !name.empty() && std::filesystem::exists(name, ec);
}

// Copies the fields shared by the record types that have a block form: the name and what
// identifies the string. The kind's own values come from fill_record.
template <class R>
void copy_head(const bnd_block_values& b, R& r) {
    r.name = b.name;
    r.idcs = b.idcs;
    r.strtype = b.strtype;
    r.bidfile = b.bidfile;
    r.bidpath = b.bidpath;
}

template <class T>
vec1<T> to_vec1(const std::vector<T>& v) {
    vec1<T> out(v.size());
    // vec1 is indexed from 1 and std::vector from 0, so v[0] goes to out(1).
    for (std::size_t i = 0; i < v.size(); ++i) out(static_cast<std::ptrdiff_t>(i) + 1) = v[i];
    return out;
}

// Output series of a nested boundary: the file named in the block or
// <stem><string id>.tsd, in the card file's folder unless it exists as named.
std::string nest_output_file(const std::string& given, const std::string& stem, int idcs,
                             const bnd_card_env& env) {
    // With no name given, string id 3 and the stem "Nest_bnd_wse" make "Nest_bnd_wse3.tsd". The id
    // in the name keeps the outputs of different strings apart.
    std::string name = given.empty() ? stem + std::to_string(idcs) + ".tsd" : given;
    // A name with a folder of its own is left as given. flow_path is joined without a separator,
    // so it has to end in one.
    if (!file_exists(name) && split_path(name).folder.empty())
        name = std::string(text_trimmed(env.flow_path)) + name;
    return name;
}

// The parent simulation of a nested boundary: the first one with the same
// grid file, or a new one. Returns its index.
int parent_for(const bnd_block_values& b0, bool with_velocity, bnd_state& bs) {
    // Works on a copy because parent_files_resolve rewrites both names in place. They are resolved
    // before the search, so a block that names just the control file still finds a parent stored
    // under its grid file.
    bnd_block_values b = b0;
    parent_files_resolve(b.pgridfile, b.ctlfile);
    int ip = 0;
    // Indices start at 1, so ip == 0 means "not found yet" and also ends the loop at the first
    // match.
    for (int i = 1; i <= bs.nparsim && ip == 0; ++i)
        if (text_trimmed(bs.parsim(i).pgridfile) == text_trimmed(b.pgridfile)) ip = i;
    if (ip == 0) {
        parent_sim_add(bs);
        ip = bs.nparsim;
    }
    // A shared parent takes its files, projection and start from the block read last; the orders
    // and the velocity flag below are accumulated instead.
    parent_sim& p = bs.parsim(ip);
    p.ctlfile = b.ctlfile;
    p.pgridfile = b.pgridfile;
    p.pwsefile = b.pwsefile;
    p.pwsepath = b.pwsepath;
    p.pproj = b.pproj;
    p.pstartday = b.pstartday;
    p.pstarthrs = b.pstarthrs;
    p.pstart_given = b.pstart_given;
    // One parent serves several boundaries, so it keeps the highest order asked for: blocks with
    // orders 2 and then 1 leave 2.
    p.porder = std::max(p.porder, b.wseorder);
    // pvel is set here and not cleared, so a later block without velocity leaves the parent's
    // velocity input in place for the boundaries that use it.
    if (with_velocity) {
        p.pvel = true;
        p.pvorder = std::max(p.pvorder, b.velorder);
        p.pvelfile = b.pvelfile;
        p.pvelpath = b.pvelpath;
    }
    return ip;
}

// The values a block gives the record of each kind, beyond the string it
// acts on. Cross-shore strings have no block form.
struct block_source {
    // Held by reference: the block and the environment must outlive this object. bnd_block_read
    // builds it as a temporary for a single append_record call.
    const bnd_block_values& b;
    const bnd_card_env& env;
    int iparent;  // the parent simulation of a nested boundary
};

// With qmode 1 the constant discharge is copied and the record's file fields are left alone; other
// modes take a curve, from the string's file when the block names none.
void fill_record(const block_source& src, bnd_flux& r) {
    const bnd_block_values& b = src.b;
    r.qmode = b.qmode;
    if (b.qmode == 1) {
        r.qconst = b.qconst;
    } else if (b.qfile.empty()) {  // the curve is in the string's own file
        r.qfile = b.bidfile;
        r.qpath = b.bidpath;
    } else {
        r.qfile = b.qfile;
        r.qpath = b.qpath;
    }
    r.qunits = b.qunits;
    r.qangle_card = b.qangle_card;
    r.convcoef = b.convcoef;
    r.torder = b.qorder;
    r.tsiter = b.qtsiter;
    r.tswidth = b.qtswidth;
}

// The number of constituents is the number of amplitudes. With none, as a block that names just a
// station may have, the constituent arrays are not touched and nconst is 0.
void fill_record(const block_source& src, bnd_tide& r) {
    const bnd_block_values& b = src.b;
    r.incang_card = b.incang_card;
    r.wseoff = b.wseoff;
    r.wsecor = b.wsecor;
    r.tstation = b.station;
    r.nconst = static_cast<int>(b.camp.size());
    if (r.nconst > 0) {
        // The name, factor and argument arrays are sized to the amplitudes even for harmonics, so
        // that they can be indexed up to nconst. Names are copied up to the shorter of the two
        // lists: 4 amplitudes with 3 names leave the fourth name empty.
        const std::size_t n = b.camp.size();
        r.nodalcor = b.nodalcor;
        r.tcamp = to_vec1(b.camp);
        r.tcphase = to_vec1(b.cphase);
        r.tcspeed = to_vec1(b.cspeed);
        r.tcname = vec1<std::string>(n);
        r.tcfact = vec1<float>(n);
        r.tceqarg = vec1<float>(n);
        // Names (and with them factors and arguments) only with nodal
        // corrections; harmonics have none.
        if (b.nodalcor)
            for (std::size_t j = 0; j < n && j < b.cname.size(); ++j)
                r.tcname(static_cast<std::ptrdiff_t>(j) + 1) = b.cname[j];
    }
}

// Unlike the per-cell kinds below, an empty wsefile is copied as it is, with no fallback to the
// string's file: this kind also has a constant level, wseconst.
void fill_record(const block_source& src, bnd_wse& r) {
    const bnd_block_values& b = src.b;
    r.wseconst = b.wseconst;
    r.wseoff = b.wseoff;
    r.wsegradx_card = b.wsegradx_card;
    r.wsegrady_card = b.wsegrady_card;
    r.torder = b.wseorder;
    r.wsefile = b.wsefile;
    r.wsepath = b.wsepath;
    r.tsiter = b.wsetsiter;
    r.tswidth = b.wsetswidth;
    r.wsecor = b.wsecor;
}

void fill_record(const block_source& src, bnd_mwse& r) {
    const bnd_block_values& b = src.b;
    r.wseoff = b.wseoff;
    r.torder = b.wseorder;
    // File and path are both chosen by testing wsefile, so the pair comes from one source: a
    // series file's own path is never combined with the string's file.
    r.wsefile = b.wsefile.empty() ? b.bidfile : b.wsefile;
    r.wsepath = b.wsefile.empty() ? b.bidpath : b.wsepath;
    r.tsiter = b.wsetsiter;
    r.tswidth = b.wsetswidth;
    r.ssiter = b.wsessiter;
    r.sswidth = b.wsesswidth;
}

void fill_record(const block_source& src, bnd_mwsevel& r) {
    const bnd_block_values& b = src.b;
    r.wseoff = b.wseoff;
    r.torder = b.wseorder;
    r.wsefile = b.wsefile.empty() ? b.bidfile : b.wsefile;
    r.wsepath = b.wsefile.empty() ? b.bidpath : b.wsepath;
    // Velocity falls back separately from the water level: a block with a wsefile but no velfile
    // reads levels from the wsefile and velocities from the string's file.
    r.velfile = b.velfile.empty() ? b.bidfile : b.velfile;
    r.velpath = b.velfile.empty() ? b.bidpath : b.velpath;
    r.tsiter = b.wsetsiter;
    r.tswidth = b.wsetswidth;
    r.ssiter = b.wsessiter;
    r.sswidth = b.wsesswidth;
    r.vtsiter = b.veltsiter;
    r.vtswidth = b.veltswidth;
    r.vssiter = b.velssiter;
    r.vsswidth = b.velsswidth;
}

// The record holds the parent's index, not its files; these stay in the parent_sim entry that
// parent_for filled. An output name is made just when the output is switched on.
void fill_record(const block_source& src, bnd_nestwse& r) {
    const bnd_block_values& b = src.b;
    r.torder = b.wseorder;
    r.wseoff = b.wseoff;
    r.wseout = b.wseout;
    if (b.wseout) r.wseoutfile = nest_output_file(b.wseoutfile, "Nest_bnd_wse", b.idcs, src.env);
    r.iparent = src.iparent;
}

void fill_record(const block_source& src, bnd_nestwsevel& r) {
    const bnd_block_values& b = src.b;
    r.torder = b.wseorder;
    r.vtorder = b.velorder;
    r.wseoff = b.wseoff;
    r.wseout = b.wseout;
    r.velout = b.velout;
    // The two stems differ, so the default level and velocity outputs of one string do not share a
    // file.
    if (b.wseout) r.wseoutfile = nest_output_file(b.wseoutfile, "Nest_bnd_wse", b.idcs, src.env);
    if (b.velout) r.veloutfile = nest_output_file(b.veloutfile, "Nest_bnd_vel", b.idcs, src.env);
    r.iparent = src.iparent;
}

// Both tidal-database kinds.
template <class R>
void fill_tdb_record(const bnd_block_values& b, R& r) {
    r.wseoff = b.wseoff;
    r.wseout = b.wseout;
    // Checked at compile time: a record type without a velout member skips the copy, which lets
    // one template serve both kinds.
    if constexpr (requires { r.velout; }) r.velout = b.velout;
    r.wsecor = b.wsecor;
    r.tdbname = b.tdbname;
    r.tdbpath = b.tdbpath;
    r.tdbproj = b.tdbproj;
    r.nconst = static_cast<int>(b.tdbcname.size());
    // An empty list of constituent names leaves the record's array as it was, with nconst 0.
    if (r.nconst > 0) r.tdbcname = to_vec1(b.tdbcname);
    r.ssiter = b.tdbssiter;
    r.sswidth = b.tdbsswidth;
}

void fill_record(const block_source& src, bnd_tdbwse& r) {
    fill_tdb_record(src.b, r);
}

void fill_record(const block_source& src, bnd_tdbwsevel& r) {
    fill_tdb_record(src.b, r);
}

// Appends the record of the block's kind: the string, then the kind's own
// values. No kind (no forcing given), or one without a block form: nothing,
// and false.
bool append_record(const block_source& src, bnd_state& bs) {
    if (!src.b.kind) return false;
    bool appended = false;
    // bnd_with_kind calls the lambda with the table row of the kind, whose record type selects the
    // fill_record overload at compile time.
    bnd_with_kind(*src.b.kind, [&](auto row) {
        using R = typename decltype(row)::record;
        // For a record type without a fill_record overload this test is false and nothing is
        // added. A new kind therefore needs an overload declared above this function, or its
        // blocks leave no record.
        if constexpr (requires(R & r) { fill_record(src, r); }) {
            R& r = bnd_add<R>(bs);
            copy_head(src.b, r);
            fill_record(src, r);
            appended = true;
        }
    });
    return appended;
}

std::string place(const bnd_block_values& b, std::string_view card, long line) {
    return std::string(card) + " at line " + std::to_string(line) + " of " + b.card_file;
}

std::string block_place(const bnd_block_values& b) {
    return "  Boundary block at line " + std::to_string(b.begin_line) + " of " + b.card_file;
}

// The kind the block's sources give, whatever the order of its sub-blocks:
// a sub-block that only sets values (an offset, an output switch) after the
// one that gave the forcing no longer takes the forcing away.
std::optional<bnd_kind> kind_from_sources(bnd_block_values& b) {
    // With no source noted, the kind set while the block was read stands, such as the flux that
    // FLUX_BEGIN sets.
    if (b.sources.empty()) return b.kind;
    const auto any = [&](auto pred) {
        for (const bnd_source& s : b.sources)
            if (pred(s)) return true;
        return false;
    };
    // Looking at the first source is enough for the family, because bnd_source_add ends the run
    // when a second family appears.
    switch (b.sources.front().family) {
        case bnd_family::flux:
            return bnd_kind::flux;
        case bnd_family::series:
            // Velocity is tested before the per-cell variant because it decides the richer kind: a
            // per-cell level together with a velocity gives mwsevel, not mwse.
            if (any([](const bnd_source& s) { return s.role == bnd_role::velocity; }))
                return bnd_kind::mwsevel;
            if (any([](const bnd_source& s) { return s.variant == bnd_variant_percell; }))
                return bnd_kind::mwse;
            return bnd_kind::wse;
        case bnd_family::tide:
            // Sets nodalcor again from the sources, since fill_record copies constituent names
            // just when it is true. If neither variant was noted, the value read earlier is kept.
            if (any([](const bnd_source& s) { return s.variant == bnd_variant_tidal; })) {
                b.nodalcor = true;
            } else if (any([](const bnd_source& s) { return s.variant == bnd_variant_harmonic; })) {
                b.nodalcor = false;
            }
            return bnd_kind::tide;
        case bnd_family::nest:
            return b.vel_seen ? bnd_kind::nestwsevel : bnd_kind::nestwse;
        case bnd_family::database:
            // Gives the level-only kind here; bnd_block_read raises it to tdbwsevel when a
            // velocity sub-block was seen.
            return bnd_kind::tdbwse;
    }
    return b.kind;
}

// The texts are placed after "is a" in the warning of settings_not_used, so a new one has to read
// on from those words.
std::string_view kind_text(bnd_kind k) {
    switch (k) {
        case bnd_kind::flux:
            return "discharge boundary";
        case bnd_kind::tide:
            return "tidal boundary (constituents, harmonics or a station)";
        case bnd_kind::wse:
            return "single water-level boundary";
        case bnd_kind::mwse:
            return "per-cell water-level boundary";
        case bnd_kind::mwsevel:
            return "per-cell water-level and velocity boundary";
        case bnd_kind::nestwse:
            return "nested water-level boundary";
        case bnd_kind::nestwsevel:
            return "nested water-level and velocity boundary";
        case bnd_kind::tdbwse:
            return "tidal-database water-level boundary";
        case bnd_kind::tdbwsevel:
            return "tidal-database water-level and velocity boundary";
        default:
            return "boundary";
    }
}

// Settings the boundary's kind does not use, each named once.
void settings_not_used(const bnd_block_values& b) {
    // Runs after the kind is final, since a setting that suits one kind may be useless to another:
    // the same card can be right for wse and idle for flux.
    if (!b.kind) return;
    for (const bnd_setting& s : b.settings) {
        if (std::find(s.used_by.begin(), s.used_by.end(), *b.kind) != s.used_by.end()) continue;
        diag_warning(s.card + " is read and not used",
                     "  The boundary of the block at line " + std::to_string(b.begin_line) + " is a " +
                         std::string(kind_text(*b.kind)) + ": it takes no such setting",
                     "  Line " + std::to_string(s.line) + " of " + b.card_file);
    }
}

// A block that gives its boundary no forcing would leave no record, and the
// string closed, without a word: such a block ends the run.
void require_forcing(const bnd_block_values& b, const std::string& where) {
    // An unset kind and the value none both mean no forcing. xshore is refused with them because
    // append_record has no fill_record for it and would add nothing.
    if (!b.kind || *b.kind == bnd_kind::none || *b.kind == bnd_kind::xshore)
        diag_error("Boundary block without forcing",
                   "  None of its sub-blocks gives a discharge, water level, velocity, tide,",
                   "  parent simulation or tidal database (a card of it misspelt?)", where);
}

}  // namespace

// Notes a sub-block or card that gives a forcing, after comparing it with the sources already
// noted. The line stored is the reader's current one, so the call has to come before the
// sub-block's own lines are read.
void bnd_source_add(const line_reader& cards, bnd_block_values& b, std::string_view card, bnd_family family,
                    bnd_role role, int variant) {
    bnd_source s{std::string(card), cards.line_number(), family, role, variant};
    for (const bnd_source& e : b.sources) {
        // Two sources clash when their families differ, when they fill the same role, or when they
        // name different variants. The role "declared" and the variant "any" are neutral and clash
        // with nothing by themselves. A level and a velocity of the series family pass;
        // TIDAL_BEGIN followed by HARMONIC_BEGIN fails, both being levels.
        const bool clash =
            e.family != s.family || (s.role != bnd_role::declared && s.role == e.role) ||
            (s.variant != bnd_variant_any && e.variant != bnd_variant_any && s.variant != e.variant);
        if (!clash) continue;
        // The earlier source is named first. The messages run from the most specific to the
        // general, and the first that applies ends the run.
        const std::string first = "  " + place(b, e.card, e.line), second = "  " + place(b, s.card, s.line);
        // (the parent sub-block is the only source of the nest family that gives a level)
        if (s.family == bnd_family::nest && s.role == bnd_role::level && e.family != bnd_family::nest)
            diag_error("Found conflicing boundary specifications",
                       "  Parent block specification conflicts with the boundary type", first, second,
                       block_place(b));
        // True when exactly one of the two is a flux source. Two flux sources go on to the general
        // message below.
        if ((e.family == bnd_family::flux) != (s.family == bnd_family::flux))
            diag_error("Invalid boundary specification", "  Cannot specify both flux and wse/vel conditions",
                       "  at the same boundary", first, second, block_place(b));
        diag_error("Boundary block with two forcings: " + e.card + " and " + s.card, first, second,
                   "  A boundary takes one forcing: remove one of them", block_place(b));
    }
    b.sources.push_back(std::move(s));
}

// Keeps at most one note per card, for its last occurrence.
void bnd_setting_note(const line_reader& cards, bnd_block_values& b, std::string_view card, bool is_default,
                      std::initializer_list<bnd_kind> used_by) {
    // The old note goes even when the new value is the default, so a setting put back to its
    // default gives no warning later.
    std::erase_if(b.settings, [&](const bnd_setting& s) { return s.card == card; });
    if (!is_default) b.settings.push_back({std::string(card), cards.line_number(), used_by});
}

void bnd_block_read(line_reader& cards, const bnd_card_env& env, bnd_state& bs) {
    bnd_block_values b;
    // Taken before the first next(), while the reader is still on the card that opened the block.
    const long begin_line = cards.line_number();
    b.begin_line = begin_line;
    b.card_file = cards.name();
    bool ended = false;
    // Blank and comment lines count toward the limit too; lines inside a sub-block are consumed by
    // its own reader and do not.
    for (int n = 1; n <= bnd_block_max_lines && !ended; ++n) {
        if (!cards.next()) {
            // The end of the input also counts as an end, so that the warning after the loop is
            // kept for a block that runs past the line limit.
            ended = true;
            break;
        }
        const std::string t = first_token(cards.line());
        if (t.empty() || is_comment(t)) continue;
        if (t == "NAME") {
            b.name = card_text(cards, 100);
        } else if (t == "CELLSTRING" || t == "NODESTRING") {
            // A record acts on one string: a second string line would
            // replace the first without a word.
            if (b.string_line != 0)
                diag_error("Boundary block with two strings", "  " + place(b, b.string_card, b.string_line),
                           "  " + place(b, t, cards.line_number()),
                           "  A boundary acts on one string: give each string its own boundary block",
                           block_place(b));
            // string_line doubles as the "string already given" flag, 0 meaning none, and is used
            // with string_card when the string is claimed below.
            b.string_card = t;
            b.string_line = cards.line_number();
            // bid_ref_parse is handed over as the way to get a string id out of a reference such
            // as "Strings/Boundary#3".
            card_read_cellstring(cards, env.flow_path, b.bidfile, b.bidpath, b.idcs, bid_ref_parse);
            b.strtype = t == "CELLSTRING" ? bnd_cellstring : bnd_nodestring;
        } else if (is_one_of(t, {"FLUX_BEGIN", "FLUX_BOUNDARY_BEGIN"})) {
            flux_block_read(cards, env, b);
            b.kind = bnd_kind::flux;
            b.flux_seen = true;
        } else if (is_one_of(t, {"WSE_BEGIN", "WSE_BOUNDARY_BEGIN", "WSE_FORCING_BEGIN"})) {
            wse_block_read(cards, env, b);
            b.wse_seen = true;
        } else if (t == "VEL_BEGIN") {
            vel_block_read(cards, env, b);
            b.vel_seen = true;
        } else if (is_one_of(t, {"TIDAL_CONSTITUENTS_BEGIN", "TIDAL_BEGIN"})) {
            // Noted before tidal_block_read moves the reader on, so that the source carries the
            // line of the begin card. The other sub-blocks noted here follow the same order.
            bnd_source_add(cards, b, t, bnd_family::tide, bnd_role::level, bnd_variant_tidal);
            tidal_block_read(cards, b);
            b.nodalcor = true;
        } else if (is_one_of(t, {"HARMONIC_CONSTITUENTS_BEGIN", "HARMONIC_BEGIN"})) {
            bnd_source_add(cards, b, t, bnd_family::tide, bnd_role::level, bnd_variant_harmonic);
            harmonic_block_read(cards, b);
            b.nodalcor = false;
        } else if (is_one_of(t, {"TIDAL_STATION_BEGIN", "STATION_BEGIN"})) {
            bnd_source_add(cards, b, t, bnd_family::tide, bnd_role::level, bnd_variant_tidal);
            station_block_read(cards, b);
            b.nodalcor = true;
        } else if (is_one_of(t, {"PARENT_BEGIN", "PARENT_SIMULATION_BEGIN"})) {
            bnd_source_add(cards, b, t, bnd_family::nest, bnd_role::level);
            // bnd_source_add compares noted sources; b.kind can also have been set directly, as
            // FLUX_BEGIN does, so a kind that does not fit a parent is caught here as well.
            if (b.kind == bnd_kind::none) b.kind = bnd_kind::nestwse;
            if (b.kind != bnd_kind::nestwse && b.kind != bnd_kind::nestwsevel)
                diag_error("Found conflicing boundary specifications",
                           "  Parent block specification conflicts with the boundary type",
                           card_location(cards));
            parent_block_read(cards, b);
            b.parent_seen = true;
        } else if (is_one_of(t, {"TIDAL_DATABASE_BEGIN", "DATABASE_BEGIN"})) {
            bnd_source_add(cards, b, t, bnd_family::database, bnd_role::level);
            tdb_block_read(cards, b);
            b.tdb_seen = true;
        } else if (is_one_of(t, {"BOUNDARY_END", "END"})) {
            ended = true;
        } else if (t == "END_PARAMETERS") {
            block_not_ended(cards, "BOUNDARY_BEGIN");
        } else if (!is_one_of(t, {"SALINITY_BLOCK", "SALT_BLOCK", "SAL_BLOCK"})) {
            // The salinity lines are passed over as known; any other is named,
            // and a sub-block's begin card misspelt ends the run.
            block_card_unknown(
                cards, t, "BOUNDARY_BEGIN",
                {"FLUX_BEGIN", "FLUX_BOUNDARY_BEGIN", "WSE_BEGIN", "WSE_BOUNDARY_BEGIN", "WSE_FORCING_BEGIN",
                 "VEL_BEGIN", "TIDAL_CONSTITUENTS_BEGIN", "TIDAL_BEGIN", "HARMONIC_CONSTITUENTS_BEGIN",
                 "HARMONIC_BEGIN", "TIDAL_STATION_BEGIN", "STATION_BEGIN", "PARENT_BEGIN",
                 "PARENT_SIMULATION_BEGIN", "TIDAL_DATABASE_BEGIN", "DATABASE_BEGIN"});
        }
    }
    if (!ended) block_cut_warning(cards, "BOUNDARY_BEGIN", bnd_block_max_lines);

    const std::string where = block_place(b);
    // Comes before the parent and database steps below, which use the seen flags to override the
    // kind when a velocity sub-block is present.
    b.kind = kind_from_sources(b);
    if (text_trimmed(b.bidfile).empty()) diag_error("Missing Boundary ID file", where);
    // Works from the flags, so it also catches sub-blocks that noted no source and so passed
    // bnd_source_add unseen.
    if (b.flux_seen && (b.wse_seen || b.vel_seen))
        diag_error("Invalid boundary specification", "  Cannot specify both flux and wse/vel conditions",
                   "  at the same boundary", where);
    // Stays 0 for a boundary without a parent; real indices start at 1.
    int iparent = 0;
    if (b.parent_seen) {
        if (!b.wse_seen) diag_warning("WSE block not specified for nested BC", where);
        b.kind = b.vel_seen ? bnd_kind::nestwsevel : bnd_kind::nestwse;
        iparent = parent_for(b, b.kind == bnd_kind::nestwsevel, bs);
    } else if (b.kind == bnd_kind::nestwse || b.kind == bnd_kind::nestwsevel) {
        // Reached when a nested kind was set with no parent sub-block, which would leave the
        // record with parent index 0.
        diag_error("Nested boundary without a parent simulation",
                   "  Add a PARENT_BEGIN block to the boundary", where);
    }
    if (b.tdb_seen) {
        if (!b.wse_seen) diag_warning("WSE block not specified for tidal database BC", where);
        b.kind = b.vel_seen ? bnd_kind::tdbwsevel : bnd_kind::tdbwse;
    }
    // Has to precede the claim and the append: past this point the kind is set and is neither none
    // nor xshore.
    require_forcing(b, where);
    settings_not_used(b);
    bnd_string_claim(bs, b.strtype, b.bidfile, b.idcs, b.bidpath,
                     place(b, b.string_card, b.string_line) + " (boundary block at line " +
                         std::to_string(b.begin_line) + ")");
    append_record(block_source{b, env, iparent}, bs);
}

// Completes the pair of parent file names in place and ends the run unless both files exist. One
// name may be missing and is then made from the other; the grid is settled first because the
// control name may depend on it.
void parent_files_resolve(std::string& grid_file, std::string& control_file) {
    grid_file = std::string(text_trimmed(grid_file));
    control_file = std::string(text_trimmed(control_file));
    if (grid_file.empty() && control_file.empty())
        diag_error("Must specify at the parent grid or control file");
    const bool derived = grid_file.empty();
    if (derived) {
        const path_parts c = split_path(control_file);
        // "run/coarse.15" gives "run/coarse.14", or "run/coarse.grd" when that does not exist.
        // With a qecards extension the grid becomes "run/coarse_grid.h5", with no second choice.
        const bool adcirc = c.extension.starts_with("15") || c.extension.starts_with("ctl");
        if (adcirc) {
            grid_file = c.folder + c.base + ".14";
        } else if (c.extension.starts_with("qecards")) {
            grid_file = c.folder + c.base + "_grid.h5";
        } else {
            diag_error("Invalid Parent Control File Name: ", control_file);
        }
        if (!file_exists(grid_file) && adcirc) grid_file = c.folder + c.base + ".grd";
    }
    refuse_not_regular(grid_file, "parent grid file");
    if (!file_exists(grid_file)) {
        // A derived name was not typed by the user, so this message tells where it came from and
        // which card overrides it.
        if (derived)
            diag_error("Could not find Parent Grid File:", grid_file,
                       "  The name is made from the parent control file " + control_file +
                           ": name the grid on the PARENT_BEGIN block's GRID_FILE card");
        diag_error("Could not find Parent Grid File:", grid_file);
    }
    // Not entered when the grid name was derived, since that needed a control file.
    // "run/coarse.14" gives "run/coarse.15", then "run/coarse.ctl" if the first is absent; an h5
    // grid gives the same base name with .qecards.
    if (control_file.empty()) {
        const path_parts g = split_path(grid_file);
        const bool adcirc = g.extension.starts_with("14") || g.extension.starts_with("grd");
        if (adcirc) {
            control_file = g.folder + g.base + ".15";
        } else if (g.extension.starts_with("h5")) {
            control_file = g.folder + g.base + ".qecards";
        } else {
            diag_error("Invalid Parent Grid File Name", grid_file);
        }
        if (!file_exists(control_file) && adcirc) control_file = g.folder + g.base + ".ctl";
    }
    refuse_not_regular(control_file, "parent control file");
    if (!file_exists(control_file)) diag_error("Could not find Parent Control File:", control_file);
}

}  // namespace qel
