#pragma once
// What the matrix solvers read and write of the run's controls: the solver
// chosen, the inner iterations, the under-relaxation and the residual norm of
// each equation. The flow step's controls (flow_ctrl, hydro_settings.hpp)
// extend this record.
#include "control/array1.hpp"

namespace qel {

// Equation index of the linear solves (nsweep, relax, resnorm).
enum solve_var : int { var_pp = 1, var_u = 2, var_v = 3, var_sed = 4, var_sal = 5, var_p_update = 8 };

struct solver_ctrl {
    int isolver = 4;                                    // matrix solver (solver-name table)
    vec1<int> nsweep{0, 0, 0, 0, 0};                    // inner iterations by equation
    vec1<int> nsweep0{0, 0, 0, 0, 0};                   // baseline of nsweep
    vec1<float> resnorm{0.0f, 0.0f, 0.0f, 0.0f, 0.0f};  // residual norm of the last solve
    vec1<float> relax{1.0f, 0.8f, 0.8f, 0.8f, 0.8f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};  // by equation
    float sor_const = 1.8f;  // SOR over-relaxation constant
};

}  // namespace qel
