#pragma once
// Where the implicit flow step spends its time, summed over the run: the
// assembly of the linear systems (step-constant terms, momentum and
// pressure-correction equations with their boundary conditions and deferred
// corrections), the linear solves, the corrections after them (velocities
// and fluxes from the pressure correction, gradients, face values, eddy
// viscosity), the work after the iterations (drain to the floor, face
// velocities, bed stress, statistics), and the whole step. Plain record.

namespace qel {

struct imp_timing {
    double assembly = 0.0;    // s
    double solves = 0.0;      // s
    double correction = 0.0;  // s, velocities, fluxes, gradients and eddy viscosity after the solves
    double close = 0.0;       // s, the work after the iterations of a step
    double total = 0.0;       // s, whole steps, repeated attempts included
    long steps = 0;           // completed steps
    long iterations = 0;      // outer iterations, repeated attempts included
};

}  // namespace qel
