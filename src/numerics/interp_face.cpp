#include "numerics/interp_face.hpp"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "control/team_region.hpp"
#include "control/team_size.hpp"
#include "grid/face_slots.hpp"

namespace qel {

namespace {

// Limits v to the range of the two cell values.
inline float clamp_between(float v, float a, float b) {
    const float lo = a < b ? a : b;
    const float hi = a < b ? b : a;
    return v < lo ? lo : (v > hi ? hi : v);
}

// Factor of the neighbour on a Cartesian or telescoping face: the own
// half-size along the face normal over the sum of both.
inline float cart_factor(const grid_geom& g, int p, int k) {
    const int n = g.cell2cell(k, p);
    const int d = g.face_dir(k, p);
    if (d == side_east || d == side_west) return g.cell_dx(p) / (g.cell_dx(p) + g.cell_dx(n));
    return g.cell_dy(p) / (g.cell_dy(p) + g.cell_dy(n));
}

// Value of face k of cell p (the face's owner) toward cell n, which sees
// the face as its face kb, in one mode; f is the owner's factor. The one
// expression of every pass, so that a face value is the same bits whichever
// pass forms it.
template <int Mode>
inline float face_value(const grid_geom& g, const vec1<int>& iwet, const vec1<float>& phi, int p, int k,
                        int n, int kb, float f, const vec1<float>* dphidx, const vec1<float>* dphidy) {
    const float fp = phi(p), fn = phi(n);
    // Written from the cell's value so that a uniform field gives
    // exactly its value at every face (no spurious gradient).
    const float lin = fp + f * (fn - fp);
    const bool wp = iwet(p) == 1, wn = iwet(n) == 1;
    float v = lin;
    if constexpr (Mode == face_interp_wetdry) {
        if (wp && !wn) {
            v = fp;
        } else if (!wp && wn) {
            v = fn;
        } else if (!wp && !wn) {
            v = 0.5f * (fp + fn);
        }
    } else if constexpr (Mode == face_interp_ghost) {
        if (iwet(n) == 0 && n > g.ncells) v = fp;
    } else if constexpr (Mode == face_interp_bothwet) {
        if (!(wp && wn)) v = 0.0f;
    } else if constexpr (Mode == face_interp_recon) {
        float ep = fp, en = fn;
        if (dphidx != nullptr && dphidy != nullptr) {
            ep = fp + (*dphidx)(p)*g.rx(k, p) + (*dphidy)(p)*g.ry(k, p);
            en = fn + (*dphidx)(n)*g.rx(kb, n) + (*dphidy)(n)*g.ry(kb, n);
        }
        if (wp && wn) {
            v = clamp_between((1.0f - f) * ep + f * en, fp, fn);
        } else if (wp) {
            v = ep;
        } else if (wn) {
            v = en;
        } else {
            v = 0.5f * (fp + fn);
        }
    }
    return v;
}

// The face pass of one mode over the faces owned by the active cells
// (team_for_nowait). The mode is a template
// argument so that the loop carries no test of it; the face arrays are read
// at the slot of each side, found once.
template <int Mode>
void face_pass(const grid_geom& g, const mat1<float>& fintp, const vec1<int>& iwet, const vec1<float>& phi,
               mat1<float>& phik, const vec1<float>* dphidx, const vec1<float>* dphidy) {
    const int ncells = g.ncells;
    const face_slots slot(g);
    const int* c2c = g.cell2cell.data();
    const int* back = g.cell2cell_back.data();
    const float* fint = fintp.data();
    float* pk = phik.data();
    team_for_nowait(1, ncells, [&](int p) {
        for (int m = 1; m <= g.nfaces_own(p); ++m) {
            const int k = g.faces_own(m, p);
            const std::ptrdiff_t io = slot(k, p);
            const int n = c2c[io];
            const int kb = back[io];
            const float v = face_value<Mode>(g, iwet, phi, p, k, n, kb, fint[io], dphidx, dphidy);
            pk[io] = v;
            pk[slot(kb, n)] = v;
        }
    });
}

// The cell-wise pass of one mode (see interp_scal_cell2face_cells_team):
// each slot of active cell i from the owner's side of its face.
template <int Mode>
void cell_pass(const grid_geom& g, const interp_state& is, const vec1<int>& iwet, const vec1<float>& phi,
               mat1<float>& phik) {
    const int ncells = g.ncells;
    const face_slots slot(g);
    const int* c2c = g.cell2cell.data();
    const int* back = g.cell2cell_back.data();
    const float* fint = is.fintp.data();
    const signed char* side = is.face_side.data();
    float* pk = phik.data();
    team_for_nowait(1, ncells, [&](int i) {
        for (int k = 1; k <= g.ncface(i); ++k) {
            const std::ptrdiff_t io = slot(k, i);
            const int s = side[io];
            if (s == face_unset) continue;
            const int nb = c2c[io];
            const int kb = back[io];
            const std::ptrdiff_t in = slot(kb, nb);
            if (s == face_owned) {
                const float v = face_value<Mode>(g, iwet, phi, i, k, nb, kb, fint[io], nullptr, nullptr);
                pk[io] = v;
                // The ghost's side of a boundary face: no iteration of its own.
                if (nb > ncells) pk[in] = v;
            } else {
                pk[io] = face_value<Mode>(g, iwet, phi, nb, kb, i, k, fint[in], nullptr, nullptr);
            }
        }
    });
}

// Calls f with the mode as a compile-time constant
// (std::integral_constant<int, mode>); an unknown mode calls nothing.
template <class F>
void with_mode(int mode, F&& f) {
    switch (mode) {
        case face_interp_recon:
            f(std::integral_constant<int, face_interp_recon>{});
            break;
        case face_interp_linear:
            f(std::integral_constant<int, face_interp_linear>{});
            break;
        case face_interp_wetdry:
            f(std::integral_constant<int, face_interp_wetdry>{});
            break;
        case face_interp_ghost:
            f(std::integral_constant<int, face_interp_ghost>{});
            break;
        case face_interp_bothwet:
            f(std::integral_constant<int, face_interp_bothwet>{});
            break;
        default:
            break;
    }
}

// The face arrays of the passes have the grid's face shape.
void interp_face_check(const grid_geom& g, const interp_state& is, const mat1<float>& phik) {
    require_face_shape(g, "the face interpolation", "cell2cell", g.cell2cell, "cell2cell_back",
                       g.cell2cell_back, "fintp", is.fintp, "phik", phik);
}

}  // namespace

int usable_joint_cells(const grid_geom& g) {
    if (g.grid_type == 2) return 0;
    return std::clamp(g.ncells_joint, 0, static_cast<int>(g.cells_joint.size()));
}

int usable_regular_cells(const grid_geom& g) {
    if (g.grid_type == 2) return 0;
    return std::clamp(g.ncells_regular, 0, static_cast<int>(g.cells_regular.size()));
}

void interp_cell2face_init(const grid_geom& g, interp_state& is) {
    face_array_alloc(g, is.fintp, 0.0f);
    // Cartesian and telescoping cells: each side computes its own factor
    // from the side code of the face, so a regular cell with a closed side
    // (fewer than four faces) is handled like any other.
    // Which side of each face sets its value.
    face_array_alloc(g, is.face_side, static_cast<signed char>(face_unset));
    for (int p = 1; p <= g.ncells; ++p) {
        for (int m = 1; m <= g.nfaces_own(p); ++m) {
            const int k = g.faces_own(m, p);
            is.face_side(k, p) = face_owned;
            is.face_side(g.cell2cell_back(k, p), g.cell2cell(k, p)) = face_neighbour;
        }
    }
    const int nreg = usable_regular_cells(g);
    for (int m = 1; m <= nreg; ++m) {
        const int p = g.cells_regular(m);
        for (int k = 1; k <= g.ncface(p); ++k) is.fintp(k, p) = cart_factor(g, p, k);
    }
    const int njoint = usable_joint_cells(g);
    for (int m = 1; m <= njoint; ++m) {
        const int p = g.cells_joint(m);
        for (int k = 1; k <= g.ncface(p); ++k) is.fintp(k, p) = cart_factor(g, p, k);
    }
    // Polygonal cells: share of the own normal distance to the face; both
    // sides of the face are set from the owner.
    for (int p = 1; p <= g.ncells_poly; ++p) {
        for (int m = 1; m <= g.nfaces_own(p); ++m) {
            const int k = g.faces_own(m, p);
            const int n = g.cell2cell(k, p);
            const int kb = g.cell2cell_back(k, p);
            const float dp = std::sqrt(g.rnx(k, p) * g.rnx(k, p) + g.rny(k, p) * g.rny(k, p));
            const float dn = std::sqrt(g.rnx(kb, n) * g.rnx(kb, n) + g.rny(kb, n) * g.rny(kb, n));
            const float f = dp / (dp + dn);
            is.fintp(k, p) = f;
            is.fintp(kb, n) = 1.0f - f;
        }
    }
    if (g.ncells_poly >= 1) {
        is.fline.resize(g.dn.size1(), static_cast<std::size_t>(g.ncells_poly), 0.0f);
        for (int p = 1; p <= g.ncells_poly; ++p)
            for (int k = 1; k <= g.ncface(p); ++k) is.fline(k, p) = poly_face_share(g, k, p);
    } else {
        is.fline = mat1<float>();
    }
}

void interp_scal_cell2face_team(const grid_geom& g, const interp_state& is, const vec1<int>& iwet,
                                bool skewcor, const vec1<float>& phi, int mode, mat1<float>& phik,
                                const vec1<float>* dphidx, const vec1<float>* dphidy) {
    const mat1<float>& fintp = is.fintp;
    const bool have_grad = dphidx != nullptr && dphidy != nullptr;

    // With skewness correction and gradients the face values are then
    // corrected; otherwise those passes have no cells.
    const bool skew = skewcor && have_grad;
    with_mode(mode,
              [&](auto m) { face_pass<decltype(m)::value>(g, fintp, iwet, phi, phik, dphidx, dphidy); });

    // The corrections start from the face values of every cell.
    if (skew) team_barrier();

    const vec1<float>& gx = skew ? *dphidx : phi;
    const vec1<float>& gy = skew ? *dphidy : phi;

    // Joint cells of Cartesian and telescoping grids: the face value is moved
    // along the face to the face centre, then kept between the two cells.
    const int njoint = skew ? usable_joint_cells(g) : 0;
    if (njoint > 0) {
        team_for(1, njoint, [&](int m) {
            const int p = g.cells_joint(m);
            for (int q = 1; q <= g.nfaces_own(p); ++q) {
                const int k = g.faces_own(q, p);
                const int n = g.cell2cell(k, p);
                const int kb = g.cell2cell_back(k, p);
                const float f = fintp(k, p);
                float v = phik(k, p);
                if (std::fabs(g.fnx(k, p)) > 0.999f) {
                    v += (1.0f - f) * gy(p) * g.rpy(k, p) + f * gy(n) * g.rpy(kb, n);
                } else {
                    v += (1.0f - f) * gx(p) * g.rpx(k, p) + f * gx(n) * g.rpx(kb, n);
                }
                v = clamp_between(v, phi(p), phi(n));
                phik(k, p) = v;
                phik(kb, n) = v;
            }
        });
    }

    // Polygonal cells.
    const int npoly = skew ? g.ncells_poly : 0;
    team_for_nowait(1, npoly, [&](int p) {
        for (int q = 1; q <= g.nfaces_own(p); ++q) {
            const int k = g.faces_own(q, p);
            const int n = g.cell2cell(k, p);
            const int kb = g.cell2cell_back(k, p);
            const float f = fintp(k, p);
            const bool wp = iwet(p) == 1, wn = iwet(n) == 1;
            float v = phik(k, p);
            if (wp && wn) {
                v += (1.0f - f) * (gx(p) * g.rpx(k, p) + gy(p) * g.rpy(k, p)) +
                     f * (gx(n) * g.rpx(kb, n) + gy(n) * g.rpy(kb, n));
                v = clamp_between(v, phi(p), phi(n));
            } else if (wp) {
                v += gx(p) * g.rx(k, p) + gy(p) * g.ry(k, p);
            } else if (wn) {
                v += gx(n) * g.rx(kb, n) + gy(n) * g.ry(kb, n);
            }
            phik(k, p) = v;
            phik(kb, n) = v;
        }
    });
}

bool interp_cellwise_ready(const grid_geom& g, const interp_state& is, const mat1<float>& phik) {
    interp_face_check(g, is, phik);
    return g.ncells >= 1 && face_shaped(g, is.face_side);
}

void interp_scal_cell2face_cells_team(const grid_geom& g, const interp_state& is, const vec1<int>& iwet,
                                      const vec1<float>& phi, int mode, mat1<float>& phik) {
    with_mode(mode, [&](auto m) {
        // The reconstructing mode needs the gradients: it has no cell-wise pass.
        if constexpr (decltype(m)::value != face_interp_recon)
            cell_pass<decltype(m)::value>(g, is, iwet, phi, phik);
    });
}

void interp_scal_cell2face(const grid_geom& g, const interp_state& is, const vec1<int>& iwet, bool skewcor,
                           const vec1<float>& phi, int mode, mat1<float>& phik, const vec1<float>* dphidx,
                           const vec1<float>* dphidy) {
    // One parallel region for the passes; grids too small for a team
    // cells run on one thread.
    interp_face_check(g, is, phik);
    team_region(team_size(g.ncells, work_kind::heavy_cells),
                [&] { interp_scal_cell2face_team(g, is, iwet, skewcor, phi, mode, phik, dphidx, dphidy); });
}

}  // namespace qel
