// The roller fields of a completed roller run appended, as one time step,
// to the wave model's model-data file, beside the wave model's own datasets.
#include <cmath>
#include <cstddef>

#include "control/messages.hpp"
#include "kolf/kolf_model.hpp"
#include "steering/roller.hpp"
#include "steering/steer_records.hpp"

namespace qel {

namespace {

// The four datasets in writing order, sized for n cells (kept between runs).
void size_datasets(std::size_t n, std::vector<wave_kolf_dataset>& out) {
    if (out.size() == 4 && out[0].values.size() == n) return;
    out.clear();
    out.push_back({"Roller_Energy", false, std::vector<float>(n, 0.0f), 0, 0, "J/m^2"});
    // the roller force per unit area over the water density
    out.push_back({"Roller_Stress_Mag", false, std::vector<float>(n, 0.0f), 0, 0, "m^2/s^2"});
    out.push_back({"Dissipation", false, std::vector<float>(n, 0.0f), 0, 0, "W/m^2"});
    // vector values located by the grid's I and J
    out.push_back({"Roller_Stress", true, std::vector<float>(2 * n, 0.0f), 3, 4, "m^2/s^2"});
}

}  // namespace

void roller_write(roller_ctrl& rc, const steer_ctrl& sc, const wave_wgrid& wg, const roller_output_ref& out) {
    const int ni = sc.wave_ni, nj = sc.wave_nj;
    const std::size_t n = static_cast<std::size_t>(ni) * static_cast<std::size_t>(nj);
    std::vector<wave_kolf_dataset>& sets = rc.work.out;
    size_datasets(n, sets);
    std::vector<float>& energy = sets[0].values;
    std::vector<float>& magnitude = sets[1].values;
    std::vector<float>& diss = sets[2].values;
    std::vector<float>& stress = sets[3].values;
    std::size_t c = 0;
    for (int j = 1; j <= nj; ++j)
        for (int i = 1; i <= ni; ++i, ++c) {
            const float fx = rc.rol_fx(i, j), fy = rc.rol_fy(i, j);
            energy[c] = 0.5f * rc.rol_e(i, j);
            magnitude[c] = std::sqrt(fx * fx + fy * fy);
            diss[c] = wg.wdiss_wg(i, j);
            stress[2 * c] = fx;
            stress[2 * c + 1] = fy;
        }

    const double hours = out.steer_time / 3600.0;
    int st = 0;
    ko_initialize(st);
    if (st < 0)
        diag_error("Could not start the model-data library for the roller output",
                   "  File: " + out.kolf_file);
    kolf_record_file file(out.kolf_file);
    file.open(false);
    // A step replaces those stored at its time or later: after a hot start
    // the file holds the continued run's steps from the hot-start time on.
    for (const wave_kolf_dataset& ds : sets) file.write(ds, hours, true, out.out_reftime, true);
    file.close();
}

}  // namespace qel
