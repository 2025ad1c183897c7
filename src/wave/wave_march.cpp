// The wave propagation march (bodies follow).
#include "wave/wave_march.hpp"

namespace qel {

void wave_propagate(wave_solver_state&, wave_grid&, const wave_options&, const march_record&, march_work&,
                    int) {}
void wave_radstress_col(wave_solver_state&, const wave_comp_grid&, int) {}
void wave_column_flux(wave_solver_state&, const wave_comp_grid&, int, int) {}
void wave_setup(wave_solver_state&, const wave_grid&, const wave_options&, int, forcing_work&) {}

}  // namespace qel
