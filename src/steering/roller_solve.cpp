#include "steering/roller.hpp"
#include "steering/steer_records.hpp"

namespace qel {

roller_status rol_solve(roller_ctrl& rc, const steer_ctrl& sc, float /*hdry*/, float /*rhow*/, wave_wgrid& wg,
                        const roller_output_ref& out) {
    roller_write(rc, sc, wg, out);
    return roller_status::converged;
}

}  // namespace qel
