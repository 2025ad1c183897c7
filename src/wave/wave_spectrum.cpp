#include "wave/wave_spectrum.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "control/fixed_format.hpp"
#include "control/free_reader.hpp"
#include "control/io_error.hpp"
#include "control/math_constants.hpp"
#include "control/messages.hpp"
#include "control/text_utils.hpp"
#include "wave/value_block.hpp"
#include "wave/wave_console.hpp"

namespace qel {

namespace {

// The largest energy density a spectrum file may give, m2/(Hz rad): a storm
// sea of 20 m in a bin 0.005 Hz by 0.05 rad stays below it.
constexpr float spec_density_max = 1.0e5f;

[[noreturn]] void spectrum_error(const line_reader& in, const std::string& what) {
    diag_error("The spectrum file " + in.name() + " " + what);
}

[[noreturn]] void left_over_error(const line_reader& in, long line, std::string_view rest,
                                  const std::string& what) {
    diag_error("The spectrum file " + in.name() + ", line " + std::to_string(line) + ": \"" +
                   std::string(rest) + "\" is left over after " + what,
               "  A value too many or too few shifts every value after it");
}

// Reads values of one group (a header, counts) from the lines of `in`; the
// group ends its last line.
template <class... T>
read_status read_values(line_reader& in, const std::string& what, T&... v) {
    try {
        free_reader r(in);
        r.require_values();
        const read_status st = r.read(v...);
        if (st == read_status::bad_data || st == read_status::missing_value)
            spectrum_error(in, "is not readable: " + r.describe() + " (" + what + ")");
        if (st == read_status::ok && !r.ended_by_slash() && !r.rest_of_line().empty())
            left_over_error(in, r.line_number(), r.rest_of_line(), what);
        return st;
    } catch (const io_error& e) {
        spectrum_error(in, "could not be read: " + std::string(e.detail()));
    }
}

// A block of values (frequencies, densities) not read whole: bad data and
// left-over values end the run; true when it ended with the file.
bool block_ended(const line_reader& in, const value_block& b, const std::string& what) {
    if (!b.comma.empty())
        diag_error("The spectrum file " + in.name() + ", line " + std::to_string(b.comma_line) + ": " +
                   b.failure() + " (in " + what + ")");
    if (b.status == read_status::bad_data)
        diag_error("The spectrum file " + in.name() + ", line " + std::to_string(b.last_line) + ": " +
                   b.failure() + " in " + what + ", which is no number");
    if (!b.left_over.empty()) left_over_error(in, b.last_line, b.left_over, what);
    // A "/" or an empty value would leave a value of the block unread.
    if (b.status == read_status::missing_value || b.slash)
        diag_error("The spectrum file " + in.name() + ", line " + std::to_string(b.last_line) + ": " +
                       b.failure() + " in " + what,
                   "  Every value of the block is needed: write each one");
    return b.status != read_status::ok;
}

value_block read_block(line_reader& in, std::span<float> v,
                       const std::function<void(std::size_t, float, long)>& each = {}) {
    try {
        return read_value_block(in, v, each);
    } catch (const io_error& e) {
        spectrum_error(in, "could not be read: " + std::string(e.detail()));
    }
}

void check_counts(const line_reader& in, int nf, int nd) {
    if (nf > spec_nf_max) {
        diag_error(wave_line("Number of input frequencies ", nf),
                   wave_line("  is larger than then maximum value of ", spec_nf_max),
                   "in the spectrum file " + in.name());
    }
    if (nf < 1) spectrum_error(in, "gives " + std::to_string(nf) + " frequencies (at least 1)");
    if (nd < 1 || nd > spec_nd_max)
        spectrum_error(
            in, "gives " + std::to_string(nd) + " direction bins (1 to " + std::to_string(spec_nd_max) + ")");
}

// The frequencies of a spectrum file are those of gravity waves: above 0
// and at most 10 Hz (periods of 0.1 s or more; waves of higher frequency
// are held by surface tension, and the model's dispersion relation has no
// term for it).
constexpr float spec_freq_max = 10.0f;

void read_freqs(line_reader& in, int nf, std::array<float, spec_nf_max + 2>& f) {
    std::vector<float> v(static_cast<std::size_t>(nf), 0.0f);
    const std::string what = "the " + std::to_string(nf) + " frequencies of its header";
    // 0 < f_k <= spec_freq_max, each above the one before.
    const auto in_range = [&](std::size_t k, float fk, long line) {
        const bool above = fk > spec_freq_max;
        if (fk > 0.0f && !above && (k == 0 || fk > v[k - 1])) return;
        diag_error("The spectrum file " + in.name() + ", line " + std::to_string(line) + ": frequency " +
                       std::to_string(k + 1) + " = " + free_number(fk) +
                       (above ? " is above " + free_number(spec_freq_max) + " Hz"
                              : std::string(" is not positive and increasing")),
                   "  Frequencies (Hz) are above 0 and at most " + free_number(spec_freq_max) +
                       " (periods of 0.1 s or more), each above the one before");
    };
    if (block_ended(in, read_block(in, std::span<float>(v), in_range), what))
        spectrum_error(in, "ends in its frequency list");
    for (int k = 1; k <= nf; ++k) f[static_cast<std::size_t>(k)] = v[static_cast<std::size_t>(k - 1)];
}

// A grid's azimuth, degrees: one turn either way (-360 to 360); a value
// beyond it (or no number) places no grid.
constexpr float azimuth_max = 360.0f;

// "record id 3", "spectrum 2 of record id 3".
std::string record_text(const spec_table_ref& ref) {
    const double id = ref.id;
    const std::string id_text = std::fabs(id) < 1.0e15 && id == std::floor(id)
                                    ? std::to_string(static_cast<long long>(id))
                                    : free_number(id);
    return (ref.spectrum > 0 ? "spectrum " + std::to_string(ref.spectrum) + " of " : std::string()) +
           "record id " + id_text;
}

// The wind and water level of a record header: a wind speed of 0 to 100 m/s
// from -360 to 360 degrees and a level of -100 to 100 m, the ranges of the
// wave model's wind and level files. A value outside them (or no number)
// belongs to no sea: the run stops naming it, its record and the line.
void check_record_header(const line_reader& in, long line, double id, double ws, double wd, double wl) {
    struct item {
        const char* what;
        double v, lo, hi;
        const char* unit;
    };
    const item items[] = {{"wind speed", ws, 0.0, 100.0, " m/s"},
                          {"wind direction", wd, -360.0, 360.0, " degrees"},
                          {"water level", wl, -100.0, 100.0, " m"}};
    for (const item& c : items) {
        if (c.v >= c.lo && c.v <= c.hi) continue;
        const std::string range = free_number(c.lo) + " to " + free_number(c.hi) + c.unit;
        // The value as the file wrote it: a header is read into reals of
        // single precision, the nested form's into double.
        const bool single = std::fabs(c.v) <= std::numeric_limits<float>::max();
        const std::string shown = single ? free_number(static_cast<float>(c.v)) : free_number(c.v);
        diag_error("The spectrum file " + in.name() + ", line " + std::to_string(line) + ": the " + c.what +
                       " " + shown + " of " + record_text({id, 0, nullptr}) + " is outside " + range,
                   std::string("  No sea holds it: give the record's ") + c.what + " within " + range);
    }
}

// The peak frequency of a record header: 0 leaves it to the spectrum (the
// frequency of its strongest bin); any other value is the record's peak
// period and the bin the solver centres on, so it must lie within the
// file's frequencies f_1 .. f_nf. A value outside them (not positive, or
// beyond the last frequency, or no number) stops the run naming it, its
// record and the line.
void check_peak_freq(const line_reader& in, long line, double id, double fp, const float* freqs, int nf) {
    if (fp == 0.0 || freqs == nullptr || nf < 1) return;
    const float lo = freqs[1], hi = freqs[nf];
    const bool single = std::fabs(fp) <= std::numeric_limits<float>::max();
    const float f = single ? static_cast<float>(fp) : 0.0f;
    if (single && f >= lo && f <= hi) return;
    const std::string shown = single ? free_number(f) : free_number(fp);
    const std::string range = free_number(lo) + " to " + free_number(hi) + " Hz";
    diag_error("The spectrum file " + in.name() + ", line " + std::to_string(line) + ": the peak frequency " +
                   shown + " of " + record_text({id, 0, nullptr}) +
                   (single && f < 0.0f ? " is below 0" : " is outside the file's frequencies " + range),
               "  Give the record's peak frequency within " + range + ", or 0 to take the spectrum's peak");
}

// The largest wave height a spectrum header's h may give (m): no sea is
// higher, and the record's energy is scaled to it.
constexpr double point_height_max = 100.0;

const char* const point_values_note =
    "  A spectrum header's x and y are the position of its point, h its wave height (m, 0 to 100; 0 when "
    "not given)";

// The point of a spectrum of the nested form (x, y) and its wave height h:
// numbers, and h (m, 0 when not given) 0 or above. A position that is no
// number would place the spectrum nowhere, and the weights of the boundary
// cells between the points would all be lost.
void check_point_values(const line_reader& in, long line, double id, const std::array<double, 8>& v) {
    const char* names[] = {"x", "y", "h"};
    for (int k = 0; k < 3; ++k) {
        const double x = v[static_cast<std::size_t>(5 + k)];
        if (std::isfinite(x) && (k < 2 || (x >= 0.0 && x <= point_height_max))) continue;
        diag_error("The spectrum file " + in.name() + ", line " + std::to_string(line) + ": the " + names[k] +
                       " " + free_number(x) + " of " + record_text({id, 0, nullptr}) +
                       (!std::isfinite(x) ? " is no number"
                        : x < 0.0         ? " is below 0"
                                          : " is above " + free_number(point_height_max) + " m"),
                   point_values_note);
    }
}

// A header line read as a text of 150 characters: what is left after its
// values (on the line, to its end).
std::string header_rest(const free_reader& r, const std::string& line) {
    std::string rest(r.rest_of_line());
    if (line.size() > 150) {
        const std::string_view beyond = text_trimmed(std::string_view(line).substr(150));
        if (!beyond.empty()) rest += (rest.empty() ? "" : " ") + std::string(beyond);
    }
    const auto k = rest.find_first_not_of(" \t");
    return k == std::string::npos ? std::string() : rest.substr(k);
}

}  // namespace

bool spectrum_read_table(line_reader& in, int nf, int nd, spec_table& t, const spec_table_ref& ref) {
    static thread_local std::vector<float> v;
    v.assign(static_cast<std::size_t>(nf * nd), 0.0f);
    const auto header_line = in.line_number();
    // 0 <= S(theta, f) <= spec_density_max: energy densities below 0 belong
    // to no sea, and one above the limit to no sea either (a wave height of
    // thousands of metres).
    const auto non_negative = [&](std::size_t k, float value, long line) {
        const bool below = value < 0.0f;
        if (!below && !(value > spec_density_max)) return;
        const int kf = static_cast<int>(k) / nd + 1, m = static_cast<int>(k) % nd + 1;
        diag_error("The spectrum file " + in.name() + ", line " + std::to_string(line) +
                       ": the energy density " + free_number(value) + " of " + record_text(ref) +
                       " at frequency " + std::to_string(kf) +
                       (ref.freqs ? " (" + free_number(ref.freqs[kf]) + " Hz)" : std::string()) +
                       ", direction bin " + std::to_string(m) +
                       (below ? " is below 0" : " is above " + free_number(spec_density_max)),
                   "  Its header is on line " + std::to_string(header_line) +
                       "; energy densities (m2/(Hz rad)) are " +
                       (below ? std::string("0 or above") : "0 to " + free_number(spec_density_max)));
    };
    const value_block b = read_block(in, std::span<float>(v), non_negative);
    if (block_ended(
            in, b,
            "the " + std::to_string(nf) + " x " + std::to_string(nd) + " densities of " + record_text(ref)))
        return false;
    for (int k = 1; k <= nf; ++k)
        for (int m = 1; m <= nd; ++m) t(m, k) = v[static_cast<std::size_t>((k - 1) * nd + (m - 1))];
    return true;
}

void spectrum_allocate(wave_spectrum_in& s) {
    for (auto* a : {&s.nest_x, &s.nest_y, &s.nest_h, &s.nest_e, &s.nest_dir})
        a->assign(nest_points_max + 1, 0.0f);
    s.bnd_weight.assign(bnd_cells_max + 1, 1.0f);
    s.bnd_dir_shift.assign(bnd_cells_max + 1, 0.0f);
}

void spectrum_read_plain_header(line_reader& in, wave_spectrum_in& s) {
    int nf = 0, nd = 0;
    if (read_values(in, "the header nf nd", nf, nd) != read_status::ok)
        spectrum_error(in, "has no header \"nf nd\"");
    check_counts(in, nf, nd);
    s.nf = nf;
    s.nd = nd;
    read_freqs(in, nf, s.freqs);
}

void spectrum_read_nested_header(line_reader& in, float grid_azimuth, wave_spectrum_in& s) {
    int nf = 0, nd = 0, nspec = 0;
    float az = 0.0f;
    if (read_values(in, "the header nf nd nspec azimuth", nf, nd, nspec, az) != read_status::ok)
        spectrum_error(in, "has no header \"nf nd nspec azimuth\"");
    check_counts(in, nf, nd);
    if (nspec < 1 || nspec > nest_spectra_max)
        spectrum_error(in, "gives " + std::to_string(nspec) + " spectra per record (1 to " +
                               std::to_string(nest_spectra_max) + ")");
    if (!(std::fabs(az) <= azimuth_max))
        diag_error("The spectrum file " + in.name() + ", line " + std::to_string(in.line_number()) +
                       ": the azimuth " + free_number(az) +
                       " of its header is outside -360.0 to 360.0 degrees",
                   "  It is the azimuth of the grid the spectra are given for, -360 to 360 degrees");
    // The parent azimuth is taken on the same side of north as the model's.
    if (grid_azimuth >= 330.0f && std::fabs(az) <= 10.0f) az += 360.0f;
    if (std::fabs(grid_azimuth) <= 10.0f && az >= 330.0f) az -= 360.0f;
    s.nf = nf;
    s.nd = nd;
    s.nspec_nest = nspec;
    s.nest_azimuth = az;
    // Room for the further spectra of either file.
    s.spec_multi.assign(static_cast<std::size_t>(std::max(nspec, s.nspec_spec2) - 1), spec_table{});
    read_freqs(in, nf, s.freqs);
}

bool spectrum_read_spec2_header(line_reader& in, wave_spectrum_in& s, bool print) {
    try {
        if (!in.next()) return false;
    } catch (const io_error& e) {
        spectrum_error(in, "could not be read: " + std::string(e.detail()));
    }
    int nf = s.nf, nd = s.nd, nspec = 1;
    free_reader r(std::string_view(in.line()).substr(0, 150));
    r.read(nf, nd, nspec);
    if (const std::string rest = header_rest(r, in.line());
        r.status() == read_status::ok && !r.ended_by_slash() && !rest.empty())
        left_over_error(in, in.line_number(), rest, "the header nf nd nspec");
    check_counts(in, nf, nd);
    if (nspec < 1 || nspec > nest_spectra_max)
        spectrum_error(in, "gives " + std::to_string(nspec) + " spectra per record (1 to " +
                               std::to_string(nest_spectra_max) + ")");
    s.spec2_nf = nf;
    s.spec2_nd = nd;
    s.nspec_spec2 = nspec;
    if (print) wave_print({wave_line("2nd Wave File header =", nf, nd, nspec)});
    if (static_cast<int>(s.spec_multi.size()) < nspec - 1)
        s.spec_multi.resize(static_cast<std::size_t>(nspec - 1));
    std::array<float, spec_nf_max + 2> scratch{};
    read_freqs(in, nf, scratch);
    return true;
}

namespace {

const char* const plain_header = "the record header id wind_speed wind_dir peak_freq water_level";

}  // namespace

spec_read spectrum_read_plain(line_reader& in, wave_spectrum_in& s) {
    double id = 0.0;
    float ws = 0.0f, wd = 0.0f, fp = 0.0f, wl = 0.0f;
    if (read_values(in, plain_header, id, ws, wd, fp, wl) != read_status::ok) return spec_read::end_header;
    check_record_header(in, in.line_number(), id, ws, wd, wl);
    check_peak_freq(in, in.line_number(), id, fp, s.freqs.data(), s.nf);
    s.rec_id = id;
    s.wind_speed = ws;
    s.wind_dir = wd;
    s.peak_freq = fp;
    s.water_level = wl;
    if (!spectrum_read_table(in, s.nf, s.nd, s.spec, {id, 0, s.freqs.data()})) return spec_read::end_values;
    return spec_read::ok;
}

bool spectrum_skip_plain(line_reader& in, const wave_spectrum_in& s, double& id) {
    float ws = 0.0f, wd = 0.0f, fp = 0.0f, wl = 0.0f;
    if (read_values(in, plain_header, id, ws, wd, fp, wl) != read_status::ok) return false;
    check_record_header(in, in.line_number(), id, ws, wd, wl);
    check_peak_freq(in, in.line_number(), id, fp, s.freqs.data(), s.nf);
    spec_table t;
    return spectrum_read_table(in, s.nf, s.nd, t, {id, 0, s.freqs.data()});
}

bool spectrum_header_line(line_reader& in, std::array<double, 8>& v) {
    try {
        if (!in.next()) return false;
    } catch (const io_error& e) {
        spectrum_error(in, "could not be read: " + std::string(e.detail()));
    }
    // The line is read as a text of 150 characters; missing trailing
    // numbers keep their earlier values.
    free_reader r(std::string_view(in.line()).substr(0, 150));
    std::array<double, 8> w = v;
    for (double& x : w)
        if (r.read(x) != read_status::ok) break;
    // x, y and h start from 0 with each spectrum: an unreadable one would
    // place the spectrum at the origin, or give it no height, without a word.
    if (r.status() == read_status::bad_data && r.values_read() >= 5) {
        const char* names[] = {"x", "y", "h"};
        diag_error("The spectrum file " + in.name() + ", line " + std::to_string(in.line_number()) + ": the " +
                       names[std::min(r.values_read() - 5, 2)] + " of the spectrum header is no number: " +
                       r.describe(),
                   point_values_note);
    }
    if (r.status() == read_status::bad_data) {
        diag_warning("The spectrum header on line " + std::to_string(in.line_number()) + " of " + in.name() +
                         " cannot be read: " + r.describe(),
                     "the values read before the failure are kept");
    }
    if (const std::string rest = header_rest(r, in.line());
        r.status() == read_status::ok && !r.ended_by_slash() && !rest.empty())
        left_over_error(in, in.line_number(), rest,
                        "the spectrum header id wind_speed wind_dir peak_freq water_level x y h");
    // A point given in part (x without y, or x and y without h) is a line
    // cut short: its spectrum would stand at the wrong place or weigh
    // nothing in the heights along the edge.
    if ((r.values_read() == 6 || r.values_read() == 7) && !r.ended_by_slash())
        diag_error("The spectrum file " + in.name() + ", line " + std::to_string(in.line_number()) +
                       ": the spectrum header holds " + std::to_string(r.values_read()) +
                       " of its 8 values id wind_speed wind_dir peak_freq water_level x y h",
                   "  Line " + std::to_string(in.line_number()) + ": " + std::string(text_trimmed(in.line())),
                   "  The eight values stand on the header's line (h 0 where the spectrum sets no height)");
    for (int k = 0; k < r.values_read() && k < 8; ++k)
        v[static_cast<std::size_t>(k)] = w[static_cast<std::size_t>(k)];
    check_record_header(in, in.line_number(), v[0], v[1], v[2], v[4]);
    check_point_values(in, in.line_number(), v[0], v);
    return true;
}

namespace {

// The spectra of one record share its id: a further spectrum of another id
// is the next record's, and the header's count of spectra per record is
// more than the file holds (every record after it would be read askew).
void check_same_record(const line_reader& in, int n, int nspec, double first_id, double id) {
    if (n == 1 || id == first_id) return;
    diag_error("The spectrum file " + in.name() + ", line " + std::to_string(in.line_number()) + ": spectrum " +
                   std::to_string(n) + " of " + record_text({first_id, 0, nullptr}) + " has the id of another record: " +
                   record_text({id, 0, nullptr}),
               "  The header gives " + std::to_string(nspec) +
                   " spectra per record, and the spectra of a record share its id: give the number of "
                   "spectra each record holds");
}

}  // namespace

spec_read spectrum_read_nested(line_reader& in, int nspec, bool pass2, wave_spectrum_in& s) {
    std::array<double, 8> h{s.rec_id, s.wind_speed, s.wind_dir, s.peak_freq, s.water_level, 0.0, 0.0, 0.0};
    for (int n = 1; n <= nspec; ++n) {
        h[5] = h[6] = h[7] = 0.0;
        if (!spectrum_header_line(in, h)) return n == 1 ? spec_read::end_header : spec_read::end_values;
        check_same_record(in, n, nspec, n == 1 ? h[0] : s.rec_id, h[0]);
        check_peak_freq(in, in.line_number(), h[0], h[3], s.freqs.data(), s.nf);
        const float ws = static_cast<float>(h[1]), fp = static_cast<float>(h[3]);
        const float wl = static_cast<float>(h[4]);
        if (n == 1) {
            s.rec_id = h[0];
            s.wind_speed = ws;
            s.wind_dir = static_cast<float>(h[2]);
            s.peak_freq = fp;
            s.water_level = wl;
        } else {
            // The record's wind is the strongest, its peak frequency the
            // lowest (the last one in a second pass), its water level the highest.
            s.wind_speed = std::max(s.wind_speed, ws);
            s.peak_freq = pass2 ? fp : std::min(s.peak_freq, fp);
            s.water_level = std::max(s.water_level, wl);
        }
        s.nest_x[static_cast<std::size_t>(n)] = static_cast<float>(h[5]);
        s.nest_y[static_cast<std::size_t>(n)] = static_cast<float>(h[6]);
        s.nest_h[static_cast<std::size_t>(n)] = static_cast<float>(h[7]);
        spec_table& t = n == 1 ? s.spec : s.spec_multi[static_cast<std::size_t>(n - 2)];
        if (n > 1) t.clear();
        if (!spectrum_read_table(in, s.nf, s.nd, t, {h[0], n, s.freqs.data()})) return spec_read::end_values;
    }
    return spec_read::ok;
}

bool spectrum_skip_nested(line_reader& in, int nspec, int nf, int nd) {
    spec_table t;
    std::array<double, 8> h{};
    for (int n = 1; n <= nspec; ++n) {
        if (!spectrum_header_line(in, h)) return false;
        if (!spectrum_read_table(in, nf, nd, t, {h[0], n, nullptr})) return false;
    }
    return true;
}

void spectrum_id_split(double id, int& wave_index, int& wave_date) {
    if (id < 1.0e8) {
        wave_date = 0;
        wave_index = static_cast<int>(id);
        return;
    }
    wave_index = static_cast<int>(std::fmod(id, 100000.0));
    wave_date = static_cast<int>(id / 100000.0);
}

std::string spectrum_index_line(int wave_index, int wave_date) {
    if (wave_date <= 0) return "Wave Input Index =" + format_i(wave_index, 8);
    if (wave_index > 9999) return "Wave Input Index =" + format_i(wave_date, 8) + format_i(wave_index, 5);
    return "Wave Input Index =" + format_i(wave_date / 10, 7) +
           format_i((wave_date % 10) * 100000 + wave_index, 6);
}

void spectrum_central_widths(const float* f, float* df, int n) {
    if (n <= 0) return;
    if (n == 1) {
        df[1] = f[1] > 0.0f ? f[1] : 0.0f;
        return;
    }
    // df(k) = (f(k+1) - f(k-1)) / 2, the end bins taking their neighbour's width
    for (int k = 2; k <= n - 1; ++k) df[k] = (f[k + 1] - f[k - 1]) / 2.0f;
    if (n == 2) {
        df[1] = df[2] = f[2] - f[1];
        return;
    }
    df[1] = df[2];
    df[n] = df[n - 1];
}

void spectrum_bin_widths(wave_spectrum_in& s) {
    spectrum_central_widths(s.freqs_rec.data(), s.df.data(), s.nfc);
}

float spectrum_energy(const wave_spectrum_in& s) {
    // E = dtheta sum_m sum_k S(m, k) df(k)
    double e = 0.0;
    for (int k = 1; k <= s.nfc; ++k) {
        double sk = 0.0;
        for (int m = s.ndc1; m <= s.ndc; ++m) sk += s.spec(m, k);
        e += sk * s.df[static_cast<std::size_t>(k)];
    }
    return static_cast<float>(e) * s.dtheta;
}

void spectrum_direction_bins(wave_spectrum_in& s, int iview) {
    const int n = s.fast_mode == 2 ? s.ndc : s.nd;
    const float dth = iview >= 1 ? 180.0f / static_cast<float>(n) : 180.0f / static_cast<float>(n + 1);
    s.dtheta = dth * deg2rad_f;
    // theta_k = k dtheta - 90 deg (half a bin less with two passes)
    for (int k = 1; k <= spec_nd_max; ++k) {
        float deg = static_cast<float>(k) * dth - 90.0f;
        if (iview >= 1) deg -= dth / 2.0f;
        const float t = deg * deg2rad_f;
        s.theta[static_cast<std::size_t>(k)] = t;
        s.theta_cos[static_cast<std::size_t>(k)] = std::cos(t);
        s.theta_sin[static_cast<std::size_t>(k)] = std::sin(t);
    }
}

namespace {

// Merges the 35 bins of `t` into ndc bins of g = 35 / ndc and scales by
// (ndc + 1) / 36, so that S dtheta keeps its sum.
void merge_bins(spec_table& t, int nfc, int ndc) {
    const int g = 35 / ndc;
    const float scale = static_cast<float>(ndc + 1) / 36.0f;
    for (int k = 1; k <= nfc; ++k) {
        std::array<float, spec_nd_max + 1> sum{};
        for (int big = 1; big <= ndc; ++big)
            for (int m = (big - 1) * g + 1; m <= big * g; ++m) sum[static_cast<std::size_t>(big)] += t(m, k);
        for (int m = 1; m <= spec_nd_max; ++m)
            t(m, k) = m <= ndc ? sum[static_cast<std::size_t>(m)] * scale : 0.0f;
    }
}

void fast_mode(const spectrum_rules& r, wave_spectrum_in& s) {
    wave_print({"********************** ", "* FAST MODE SELECTED * ", "********************** "});
    float et = 0.0f, t1 = 0.0f, t2 = 0.0f;
    for (int m = 1; m <= 35; ++m) {
        const float th = static_cast<float>(m) * s.dtheta - half_pi_f;
        float ek = 0.0f;
        for (int k = 1; k <= s.nfc; ++k) ek += s.spec(m, k);
        et += ek;
        t1 += th * ek;
        t2 += th * th * ek;
    }
    const float tm = t1 / (et + 0.000001f);
    const float sigma = std::sqrt(std::fabs(t2 / (et + 0.000001f) - tm * tm));
    if (sigma < 0.2f && s.wind_speed < 0.1f) {
        // A narrow spectrum keeps the seven bins around its mean.
        const int kc = std::max(1, static_cast<int>((tm + half_pi_f) / s.dtheta));
        int k1 = kc - 3;
        if (kc <= 10)
            k1 = kc;
        else if (kc == 11 || kc >= 25)
            k1 = kc - 6;
        s.ndc1 = k1;
        s.ndc = k1 + 6;
        wave_print({wave_line("New Bin Indices =", s.ndc1, s.ndc)});
        const float hk = 4.0f * std::sqrt(spectrum_energy(s));
        if (hk > 0.01f) {
            const float f = (s.hs0 / hk) * (s.hs0 / hk);
            for (int k = 1; k <= s.nfc; ++k)
                for (int m = s.ndc1; m <= s.ndc; ++m) s.spec(m, k) *= f;
        }
        s.fast_mode = 1;
        return;
    }
    s.ndc = s.wind_speed < 0.1f ? 5 : 7;
    merge_bins(s.spec, s.nfc, s.ndc);
    for (auto& t : s.spec_multi) merge_bins(t, s.nfc, s.ndc);
    s.fast_mode = 2;
    spectrum_direction_bins(s, r.iview);
    wave_print({wave_line("New Total Direction Bins =", s.ndc)});
}

}  // namespace

bool spectrum_analyse_head(const spectrum_rules& r, wave_spectrum_in& s) {
    spectrum_direction_bins(s, r.iview);
    if (s.wind_dir > 270.0f) s.wind_dir -= 360.0f;
    if (s.wind_dir < -270.0f) s.wind_dir += 360.0f;
    spectrum_bin_widths(s);
    s.hs0 = r.pass2_empty ? 0.0f : 4.0f * std::sqrt(spectrum_energy(s));

    // A calm incident spectrum: the peak frequency falls back to 0.04 Hz.
    if (s.hs0 < 0.01f && s.peak_freq > s.freqs_rec[1]) s.peak_freq = 0.04f;
    return r.ibnd <= 0 && s.hs0 < 0.02f && s.wind_speed >= 0.1f;
}

void spectrum_analyse_tail(const spectrum_rules& r, wave_spectrum_in& s) {
    // Light winds are raised to 4 m/s.
    if (std::fabs(s.wind_speed - 2.0f) < 1.99f && (s.hs0 < 0.01f || r.iview >= 1)) s.wind_speed = 4.0f;

    if (r.iprp_rec == -1 && s.nd == 35) fast_mode(r, s);

    // An empty spectrum gets a seed at its middle bin.
    float sum = 0.0f;
    for (int k = 1; k <= s.nfc; ++k)
        for (int m = s.ndc1; m <= s.ndc; ++m) sum += s.spec(m, k);
    if (sum < 0.0001f) {
        s.omega_c = s.wind_speed > 0.0f ? std::min(0.36f, 0.9f * r.g / s.wind_speed) : 0.36f;
        int kf = s.nfc;
        for (int k = 1; k <= s.nfc; ++k)
            if (s.freqs_rec[static_cast<std::size_t>(k)] > s.omega_c) {
                kf = k;
                break;
            }
        if (kf >= 1) s.spec((s.ndc1 + s.ndc) / 2, kf) = 0.0001f;
    }
}

void spectrum_analyse(const spectrum_rules& r, wave_spectrum_in& s, bool& windsea_freqs) {
    windsea_freqs = spectrum_analyse_head(r, s);
    spectrum_analyse_tail(r, s);
}

}  // namespace qel
