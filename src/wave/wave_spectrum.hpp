#pragma once
// The incident spectra of the wave model: the record wave_spectrum_in, the
// headers of the spectrum files, the reading of one record per pass and the
// quantities derived from its spectrum (bin widths, direction bins, incident
// height, calm and fast-mode rules).
//
// Spectrum file, plain form: "nf nd", nf frequencies (Hz), then per record a
// header "id wind_speed wind_dir peak_freq water_level" followed by nf x nd
// densities S(theta, f) in m2/(Hz rad), direction fastest. Each group of
// values starts on a new line and ends its last line: a value left over
// there, a decimal comma ("0,5"), a density below 0 and a header's wind or
// level outside the ranges of the wave model's wind and level files (speed
// 0 to 100 m/s, direction -360 to 360 degrees, level -100 to 100 m) end the
// run.
// Nested form: "nf nd nspec azimuth", the frequencies, then per record nspec
// spectra, each a header line "id ws wd fp wl x y h" and its nf x nd values.
// Second spectrum file: a header line "nf nd [nspec]", the frequencies, then
// records as in the nested form.
#include <array>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "control/gravity.hpp"
#include "control/line_reader.hpp"

namespace qel {

inline constexpr int spec_nf_max = 50;                // frequencies of a spectrum file
inline constexpr int spec_nf_room = spec_nf_max + 3;  // working frequencies: the wind-sea list and the
                                                      // frequency reduction add up to three bins
inline constexpr int spec_nd_max = 50;                // direction bins
inline constexpr int nest_spectra_max = 2500;         // spectra per nested record
inline constexpr int nest_points_max = 4000;          // spectrum points with the corner points
inline constexpr int bnd_cells_max = 2500;            // cells of the boundary column

// Spectral densities S(m, k) of direction bin m and frequency k, both 1-based.
struct spec_table {
    std::array<float, spec_nd_max * spec_nf_room> v{};
    float& operator()(int m, int k) { return v[static_cast<std::size_t>((k - 1) * spec_nd_max + (m - 1))]; }
    float operator()(int m, int k) const {
        return v[static_cast<std::size_t>((k - 1) * spec_nd_max + (m - 1))];
    }
    void clear() { v.fill(0.0f); }
};

struct wave_spectrum_in {
    int nf = 0;         // frequencies of the file
    int nd = 0;         // direction bins of the file
    int nfc = 0;        // frequencies in use for the record
    int ndc1 = 1;       // first direction bin in use
    int ndc = 0;        // last direction bin in use
    int fast_mode = 0;  // 0 none, 1 bins selected, 2 bins merged

    std::array<float, spec_nf_max + 2> freqs{};       // frequencies of the file, Hz (1-based)
    std::array<float, spec_nf_room + 1> freqs_rec{};  // working frequencies of the record, Hz
    std::array<float, spec_nf_room + 1> df{};         // frequency bin widths, Hz
    float dtheta = 0.0f;                              // direction bin width, rad
    std::array<float, spec_nd_max + 1> theta{};       // bin centres, rad (1-based)
    std::array<float, spec_nd_max + 1> theta_cos{};   // their cosines
    std::array<float, spec_nd_max + 1> theta_sin{};   // and sines
    spec_table spec;                                  // the record's spectrum

    double rec_id = 0.0;        // record id as read
    float wind_speed = 0.0f;    // m/s
    float wind_dir = 0.0f;      // degrees in the grid frame, direction of travel
    float peak_freq = 0.0f;     // Hz
    float water_level = 0.0f;   // m
    float hs0 = 0.0f;           // incident significant wave height 4 sqrt(E), m
    float main_dir_rad = 0.0f;  // principal direction of the spectrum, rad
    float omega_c = 0.0f;       // seed frequency limit of an empty spectrum

    int nspec_nest = 1;         // spectra per record, nested form
    int nspec_spec2 = 1;        // spectra per record, second file
    float nest_azimuth = 0.0f;  // azimuth of the parent grid, degrees
    int spec2_nf = 0, spec2_nd = 0;

    // Spectrum points 1..nspec of the record and the two corner points.
    std::vector<float> nest_x, nest_y, nest_h, nest_e, nest_dir;  // 1-based, nest_points_max + 1
    float nest_hrms = 0.0f;                                       // rms of the given heights, m
    std::vector<float> bnd_weight, bnd_dir_shift;                 // 1-based, per boundary cell
    std::vector<spec_table> spec_multi;                           // spectra 2.. of a nested record

    bool spec2_used = false;      // the second spectrum file is open
    bool nest_file_used = false;  // "nest.dat" replaced the spectrum file

    // Reading state of the files.
    int nest_done = 0;          // complete nested records read since the file's start
    bool nest_skipped = false;  // the nesting cycles have been passed over
    bool restarted = false;     // the plain file was just restarted (run mode 3)
    bool restart_told = false;  // the user was told that the plain file starts again
    bool level_told = false;    // a coupled run said that it adds the records' water levels
    int plain_read = 0;         // records of the plain file read or passed over since its start
};

// Gives the point and boundary arrays their fixed sizes (once per set-up).
void spectrum_allocate(wave_spectrum_in& s);

// ---- headers --------------------------------------------------------------
// Plain header "nf nd" and the frequency list. Limits: 1 <= nf <= 50,
// 1 <= nd <= 50, frequencies positive and increasing; anything else ends
// the run naming the file and the value.
void spectrum_read_plain_header(line_reader& in, wave_spectrum_in& s);
// Nested header "nf nd nspec azimuth" and the frequency list; the parent
// azimuth is brought next to the model's azimuth `grid_azimuth`.
void spectrum_read_nested_header(line_reader& in, float grid_azimuth, wave_spectrum_in& s);
// Second file's header line and its frequency list (read and not used).
// Returns false when the file ended before its header line.
bool spectrum_read_spec2_header(line_reader& in, wave_spectrum_in& s, bool print);

// ---- records ----------------------------------------------------------------
enum class spec_read { ok, end_header, end_values };

// The spectrum a table read belongs to, for its messages: the record's id,
// the spectrum's number within a nested record (0 in the plain form) and
// the file's frequencies (1-based; null where they are not kept).
struct spec_table_ref {
    double id = 0.0;
    int spectrum = 0;
    const float* freqs = nullptr;
};

// nf x nd values, direction fastest, into `t`; false at end of file. The
// values end their last line; a density below 0 ends the run naming the
// file, the line, the record, the frequency and the direction bin.
bool spectrum_read_table(line_reader& in, int nf, int nd, spec_table& t, const spec_table_ref& ref);
// One plain record: header and values into `spec`.
spec_read spectrum_read_plain(line_reader& in, wave_spectrum_in& s);
// Passes over one plain record; returns false at end of file. `id` gets the
// record's id.
bool spectrum_skip_plain(line_reader& in, const wave_spectrum_in& s, double& id);
// One nested record of `nspec` spectra; `pass2` takes the peak frequency of
// the last spectrum instead of the smallest.
spec_read spectrum_read_nested(line_reader& in, int nspec, bool pass2, wave_spectrum_in& s);
// Passes over one nested record (nspec spectra of nf x nd values each).
bool spectrum_skip_nested(line_reader& in, int nspec, int nf, int nd);
// Reads one header line of the nested form; false at end of file. The
// values that cannot be read keep their earlier values (a warning names the
// file and record); a ninth value ends the run.
bool spectrum_header_line(line_reader& in, std::array<double, 8>& v);

// ---- record id ----------------------------------------------------------
// wave_index and wave_date of a record id (without the counter rule).
void spectrum_id_split(double id, int& wave_index, int& wave_date);
// The console line "Wave Input Index =" of the record after the counter rule.
std::string spectrum_index_line(int wave_index, int wave_date);

// ---- derived quantities ---------------------------------------------------
// Frequency bin widths df over nfc frequencies of freqs_rec.
void spectrum_bin_widths(wave_spectrum_in& s);
// The same rule on any list: df(1..n) of the frequencies f(1..n) (1-based
// pointers).
void spectrum_central_widths(const float* f, float* df, int n);
// E = dtheta sum S df over the bins ndc1..ndc and the frequencies in use.
float spectrum_energy(const wave_spectrum_in& s);
// Direction bin width and the table of bin centres (cos, sin).
void spectrum_direction_bins(wave_spectrum_in& s, int iview);

struct spectrum_rules {
    int ibnd = 0;
    int iview = 0;
    int iprp_rec = 0;
    bool pass2_empty = false;  // a second pass without a second file: hs0 is 0
    float g = wave_grav;
};
// The derived quantities of a record (bin widths, hs0, calm rules, wind
// raise, fast mode, direction bins and the seed of an empty spectrum).
// `windsea_freqs` is set when the record is to get the wind-sea frequency
// list.
void spectrum_analyse(const spectrum_rules& r, wave_spectrum_in& s, bool& windsea_freqs);
// Its two halves, around the wind-sea frequency list: direction bins, wind
// direction, bin widths, hs0 and the calm peak frequency (true when the
// record takes the wind-sea list); then the wind raise, the fast mode and
// the seed.
bool spectrum_analyse_head(const spectrum_rules& r, wave_spectrum_in& s);
void spectrum_analyse_tail(const spectrum_rules& r, wave_spectrum_in& s);

}  // namespace qel
