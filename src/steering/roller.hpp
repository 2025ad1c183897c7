#pragma once
// The surface roller: settings, cards and summary, and the roller fields on
// the wave grid.
//
// After every wave run of a coupled run (run mode 3) the roller takes a share
// of the breaking dissipation on the wave grid as the source of a roller
// energy, carries that energy with the waves and the current, dissipates it,
// adds its dissipation to the wave dissipation and the gradients of its
// momentum flux to the wave forcing, and appends its fields to the wave
// model's model-data file. The roller energy is kept from one wave run to the
// next.
#include <string>
#include <string_view>
#include <vector>

#include "control/array1.hpp"
#include "control/card_place.hpp"
#include "wave/kolf_out.hpp"

namespace qel {

class line_reader;
struct steer_ctrl;
struct wave_wgrid;

// Transport schemes of the roller energy.
inline constexpr int rol_upwind1 = 1;  // first-order upwind
inline constexpr int rol_lax = 2;      // Lax-Wendroff
inline constexpr int rol_upwind2 = 3;  // second-order upwind

// Work fields of one roller run on the wave grid, sized once by roller_alloc
// and reused by every run.
struct roller_work {
    mat1<float> c;                    // shallow-water wave speed sqrt(g max(h, hdry)) (m/s)
    mat1<float> cx, cy;               // transport velocity c w + u (m/s)
    mat1<int> wet;                    // 1 where the roller is computed
    mat1<float> rxx, rxy, ryy;        // roller momentum flux e w w (J/m2)
    mat1<float> e_start, diss_start;  // rol_e and rol_diss at the start of the run, restored when it diverges
    std::vector<wave_kolf_dataset> out;  // the four datasets of the model-data output
};

// Sizes the work fields to ni x nj where they are not of that size yet.
void roller_work_size(int ni, int nj, roller_work& w);

struct roller_ctrl {
    // ---- settings (cards) ----------------------------------------------------
    bool roller_on = false;        // surface roller computed after every wave run
    int rol_scheme = rol_upwind1;  // transport scheme
    bool roller_flux = false;      // roller energy adds to the wave mass flux (hydrodynamic card)
    float rol_diss_coef = 0.1f;    // roller dissipation coefficient beta
    float rol_eff_coef = 1.0f;     // share of the breaking dissipation fed to the roller
    float rol_tol = 0.001f;        // convergence tolerance: rms energy update of a pseudo-time step

    // ---- spacings on the wave grid, from the cell centres ---------------------
    vec1<float> rol_dx2,
        rol_dy2;  // (wave_ni), (wave_nj): centred spacing x(i+1) - x(i-1), one-sided at the ends
    vec1<float> rol_dx1, rol_dy1;  // (wave_ni), (wave_nj): spacing to the next column or row

    // ---- roller fields on the wave grid (roller on, run mode 3 only) ----------
    mat1<float> rol_e;           // roller energy variable (J/m2); half of it is the roller energy
    mat1<float> rol_fx, rol_fy;  // roller force per unit density, wave-grid axes (m2/s2)
    mat1<float> rol_diss;        // roller dissipation (W/m2)

    roller_work work;
};

// Start values of the settings: roller off, UPWIND1, beta 0.1, efficiency 1,
// tolerance 0.001. The roller fields are released.
void roller_default(roller_ctrl& rc);

// Offered each card name of the card file; true when it is a roller card, whose
// value is then read from the card line. A value that cannot be read ends the
// run naming the card line.
bool roller_cards(std::string_view name, line_reader& cards, roller_ctrl& rc);

// The scheme of a ROLLER_SCHEME word, compared as written: "LAX..." 2,
// "UPWIND2..." or "SOU..." 3, anything else 1.
int roller_scheme_of(std::string_view word);

// The lines of the roller block of the settings summary, an empty line first.
std::vector<std::string> roller_summary_lines(const roller_ctrl& rc);
// Writes the roller block of the settings summary to the console and the
// diagnostic log.
void roller_print(const roller_ctrl& rc);

// The roller runs only with the wave model in the same process (run mode 3):
// in any other run mode a roller switched on by card is switched off again,
// with its mass flux, after a warning. Called once the run mode is final.
void roller_check_mode(int run_mode, roller_ctrl& rc);

// The roller's mass flux adds the roller's energy to the waves' mass flux:
// it acts with the roller (CALC_ROLLER ON) and WAVE_FLUX ON only. Without
// either it is switched off, with a warning naming `card` (the line of
// ROLLER_MASS_FLUX ON) and what it needs. Called before roller_check_mode.
void roller_check_flux(bool wave_flux, const card_place& card, roller_ctrl& rc);

// Called once at the initial coupling step of run mode 3, while the wave
// grid's cell centres and sizes are still there: fills the spacings; with the
// roller off clears roller_flux, else allocates the roller fields and the work
// fields, all zero. Along an axis of one cell the spacings are the cell size.
void roller_alloc(const steer_ctrl& sc, const wave_wgrid& wg, roller_ctrl& rc);

// Where and when the fields of a roller run are written.
struct roller_output_ref {
    std::string kolf_file;     // the wave model's model-data file
    double out_reftime = 0.0;  // reference time of the datasets (day number)
    double steer_time = 0.0;   // steering time the wave run was made for (s of simulation time)
};

// Outcome of a roller run.
enum class roller_status { converged, diverged };

// One roller run on the wave grid after a wave run (roller on): solves the
// steady roller energy balance from the energy left by the previous run, adds
// the roller dissipation to wdiss_wg and the roller force per unit density to
// wavestrx_wg and wavestry_wg, and appends the roller fields to the
// model-data file at out.steer_time. A diverged run changes none of the wave
// fields and writes nothing; rol_e then returns to its value before the run.
roller_status rol_solve(roller_ctrl& rc, const steer_ctrl& sc, float hdry, float rhow, wave_wgrid& wg,
                        const roller_output_ref& out);

// The pseudo-time step of the roller iteration from the wave speeds of the
// work fields (those of the last run).
float rol_time_step(const roller_ctrl& rc, const steer_ctrl& sc);

// Appends the roller fields as one time step at out.steer_time (written in
// hours) to the model-data file, creating the file, its "Dataset" group and
// the datasets where missing. Every failure ends the run naming the file.
void roller_write(roller_ctrl& rc, const steer_ctrl& sc, const wave_wgrid& wg, const roller_output_ref& out);

}  // namespace qel
