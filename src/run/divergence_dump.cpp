/*
 * Builds and prints a text report on one grid cell after a failed solve. fail_dump_blocks puts
 * together a position block, then the flow, sediment and wave blocks that apply, each a list of
 * label and value lines gathered through value_line. solver_fail_dump formats them from a const
 * model and prints them under one mutex; solver_fail_stop does the same and then ends the run.
 * Cell, face and class indices start at 1, and the cell index must be checked against ncells
 * before the later blocks are built.
 */
#include "run/divergence_dump.hpp"

#include <mutex>

#include "control/fixed_format.hpp"
#include "control/gravity.hpp"
#include "control/messages.hpp"
#include "hydro/wetting_drying.hpp"

namespace qel {

namespace {

using lines = std::vector<std::string>;

// A value line: one blank before every value; values the array does not
// hold are left out.
class value_line {
public:
    template <class T>
    value_line& add(const vec1<T>& a, int i) {
        // i >= 1 is tested before the cast, since a negative int would turn into a huge size_t. A
        // value outside the array adds nothing, so the line just gets shorter.
        if (i >= 1 && static_cast<std::size_t>(i) <= a.size()) text_ += free_field(a(i));
        return *this;
    }
    template <class T>
    value_line& add(const mat1<T>& a, int k, int i) {
        // Both indices are checked against their own extent, so callers must pass them in storage
        // order: face then cell for the flow arrays, cell then class for the sediment arrays.
        if (k >= 1 && i >= 1 && static_cast<std::size_t>(k) <= a.size1() && static_cast<std::size_t>(i) <= a.size2())
            text_ += free_field(a(k, i));
        return *this;
    }
    // A plain value has no bounds check here; the caller must have made sure that it could be
    // read.
    template <class T>
    value_line& add(T v) {
        text_ += free_field(v);
        return *this;
    }
    // With no value held, a single blank still stands under the label, so labels and value lines
    // keep alternating.
    std::string str() const { return text_.empty() ? std::string(" ") : text_; }

private:
    std::string text_;
};

void pair(lines& out, std::string_view label, const value_line& values) {
    out.push_back(" " + std::string(label));
    out.push_back(values.str());
}

// Gives nullptr for an index outside the enum, and position_block then leaves the title line out.
const char* equation_title(int equation) {
    switch (equation) {
        case eq_pressure: return "ERROR in solving the pressure equation";
        case eq_u_momentum: return "ERROR in solving the U-momentum equation";
        case eq_v_momentum: return "ERROR in solving the V-momentum equation";
        case eq_sediment: return "ERROR in solving the sediment transport equation";
        case eq_salinity: return "ERROR in solving the salinity transport equation";
        default: return nullptr;
    }
}

lines position_block(const model& m, int i, int equation) {
    const grid_geom& g = m.grid;
    lines out{""};
    if (const char* title = equation_title(equation)) out.push_back(" " + std::string(title));
    out.push_back(free_line("Iteration:", m.ctrl.iter));
    // Without a cell_id entry for i the index itself is printed, so the line also works for an
    // index outside the grid.
    const bool has_id = !g.cell_id.empty() && static_cast<std::size_t>(i) <= g.cell_id.size() && i >= 1;
    out.push_back(free_line("Cell ID:", has_id ? g.cell_id(i) : i));
    // Stops before the coordinates; fail_dump_blocks makes the same test and adds no further
    // block.
    if (i < 1 || i > g.ncells) {
        out.push_back(free_line("Cell", i, "is not an active cell of the grid"));
        return out;
    }
    const bool cart = g.grid_type == 0;
    const vec1<float>& x = cart ? g.xglobal : g.x;
    const vec1<float>& y = cart ? g.yglobal : g.y;
    out.push_back(" Global Coordinates:" + value_line().add(x, i).add(y, i).str());
    if (cart && static_cast<std::size_t>(i) <= g.cell_i.size() && static_cast<std::size_t>(i) <= g.cell_j.size())
        out.push_back(" i: " + free_number(g.cell_i(i)) + ", j: " + free_number(g.cell_j(i)));
    return out;
}

// Needs i within 1..ncells, because ncface(i) is read without a check.
lines flow_block(const model& m, int i) {
    const grid_geom& g = m.grid;
    const flow_state& f = m.flow;
    const int nf = g.ncface(i);
    lines out;
    pair(out, "iwet(i),iwet1(i)", value_line().add(f.iwet, i).add(f.iwet1, i));
    pair(out, "u(i),v(i),uv(i),u1(i),v1(i)",
         value_line().add(f.u, i).add(f.v, i).add(f.uv, i).add(f.u1, i).add(f.v1, i));
    value_line level;
    level.add(g.zb, i);
    // p is scaled before it reaches add, so its bound has to be tested here.
    if (static_cast<std::size_t>(i) <= f.p.size()) level.add(f.p(i) * flow_grav_inv);
    pair(out, "zb(i),p(i)*gravinv,pp(i),h(i),h1(i)", level.add(f.pp, i).add(f.h, i).add(f.h1, i));

    value_line nb, nb_wet, nb_pp, nb_h, nb_p;
    // A neighbour index that an array does not hold is skipped in that array's row only. With
    // neighbours 7, 0 and 9 the cell2cell row shows three numbers but the h row at most two, so
    // columns need not line up.
    for (int k = 1; k <= nf; ++k) {
        const int j = g.cell2cell(k, i);
        nb.add(j);
        nb_wet.add(f.iwet, j);
        nb_pp.add(f.pp, j);
        nb_h.add(f.h, j);
        // Neighbour p is printed as stored, not multiplied by flow_grav_inv like the cell's own
        // value above.
        nb_p.add(f.p, j);
    }
    pair(out, "cell2cell(1:ncface(i),i)", nb);
    pair(out, "iwet(cell2cell(1:ncface(i),i))", nb_wet);
    pair(out, "pp(cell2cell(1:ncface(i),i)", nb_pp);
    pair(out, "h(cell2cell(1:ncface(i),i)", nb_h);
    pair(out, "p(cell2cell(1:ncface(i),i)", nb_p);

    const auto faces = [&](const mat1<float>& a) {
        value_line v;
        for (int k = 1; k <= nf; ++k) v.add(a, k, i);
        return v;
    };
    pair(out, "(flux(k,i),k=1,ncface(i))", faces(f.flux));
    pair(out, "(acoef(k,i),k=1,ncface(i))", faces(f.acoef));
    pair(out, "(hk(k,i),k=1,ncface(i))", faces(f.hk));
    pair(out, "(dsxy(k,i),k=1,ncface(i))", faces(g.dsxy));
    pair(out, "(visk(k,i),k=1,ncface(i))", faces(f.visk));
    pair(out, "su(i),sp(i)", value_line().add(f.su, i).add(f.sp, i));
    pair(out, "cfrict(i)", value_line().add(m.fricst.cfrict, i));
    pair(out, "vis(i),uelwc(i)", value_line().add(f.vis, i).add(m.fricst.uelwc, i));
    pair(out, "dpx(i),dpy(i)", value_line().add(f.dpx, i).add(f.dpy, i));
    pair(out, "dppx(i),dppy(i)", value_line().add(f.dppx, i).add(f.dppy, i));
    pair(out, "dux(i),duy(i),dvx(i),dvy(i)",
         value_line().add(f.dux, i).add(f.duy, i).add(f.dvx, i).add(f.dvy, i));
    return out;
}

lines sediment_block(const model& m, int i) {
    const sed_state& s = m.sedst;
    const int nsed = m.sed.nsed;
    lines out;
    // The cell comes first and the class second here, the reverse of the face arrays in
    // flow_block.
    const auto classes = [&](const mat1<float>& a) {
        value_line v;
        for (int ks = 1; ks <= nsed; ++ks) v.add(a, i, ks);
        return v;
    };
    pair(out, "alphat(i),dzb(i)", value_line().add(s.alphat, i).add(s.dzb, i));
    // A single-size run reports class 1 only and returns before the per-class rows.
    if (m.sed.single_size) {
        pair(out, "wsfall(1),varsigma(i,1),Sb(i,1)",
             value_line().add(s.wsfall, 1).add(s.varsigma, i, 1).add(s.Sb, i, 1));
        pair(out, "btk(i,1),btk1(i,1)", value_line().add(s.btk, i, 1).add(s.btk1, i, 1));
        pair(out, "CtstarP(i,1),Ctkstar(i,1)", value_line().add(s.CtstarP, i, 1).add(s.Ctkstar, i, 1));
        pair(out, "Ctk(i,1),Ctk1(i,1)", value_line().add(s.Ctk, i, 1).add(s.Ctk1, i, 1));
        return out;
    }
    value_line fall;
    for (int ks = 1; ks <= nsed; ++ks) fall.add(s.wsfall, ks);
    pair(out, "(dzbk(i,ks),ks=1,nsed)", classes(s.dzbk));
    pair(out, "(wsfall(ks),ks=1,nsed)", fall);
    pair(out, "(Sb(i,ks),ks=1,nsed)", classes(s.Sb));
    pair(out, "(varsigma(i,ks),ks=1,nsed)", classes(s.varsigma));
    pair(out, "(CtstarP(i,ks),ks=1,nsed)", classes(s.CtstarP));
    pair(out, "(btk(i,ks),ks=1,nsed)", classes(s.btk));
    pair(out, "(btk1(i,ks),ks=1,nsed)", classes(s.btk1));
    pair(out, "(Ctk(i,ks),ks=1,nsed)", classes(s.Ctk));
    pair(out, "(Ctk1(i,ks),ks=1,nsed)", classes(s.Ctk1));
    // front() on an empty pbk would be undefined, so an empty value line takes its place.
    pair(out, "(pbk(i,ks,1),ks=1,nsed)", s.pbk.empty() ? value_line() : classes(s.pbk.front()));
    pair(out, "(pbk1(i,ks),ks=1,nsed)", classes(s.pbk1));
    pair(out, "db(i,1),db1(i,1)", value_line().add(s.db, i, 1).add(s.db1, i, 1));
    pair(out, "(rsk(i,ks),ks=1,nsed)", classes(s.rsk));
    return out;
}

lines wave_block(const model& m, int i) {
    const wave_forcing& w = m.waves;
    lines out;
    pair(out, "Whgt(i),Wper(i),Wlen(i)", value_line().add(w.whgt, i).add(w.wper, i).add(w.wlen, i));
    pair(out, "wavestrx(i),wavestry(i)", value_line().add(w.wavestrx, i).add(w.wavestry, i));
    pair(out, "wunitx(i),wunity(i)", value_line().add(w.wunitx, i).add(w.wunity, i));
    pair(out, "Worb(i),Worbrep(i)", value_line().add(w.worb, i).add(w.worbrep, i));
    pair(out, "us(i),vs(i)", value_line().add(m.flow.us, i).add(m.flow.vs, i));
    return out;
}

// A function-local static is initialised once even when several threads arrive together, so they
// all share one mutex.
std::mutex& dump_mutex() {
    static std::mutex mx;
    return mx;
}

}  // namespace

std::vector<lines> fail_dump_blocks(const model& m, int cell, int equation) {
    std::vector<lines> blocks{position_block(m, cell, equation)};
    // Guards the unchecked ncface read in flow_block.
    if (cell < 1 || cell > m.grid.ncells) return blocks;
    blocks.push_back(flow_block(m, cell));
    if (equation == eq_sediment) blocks.push_back(sediment_block(m, cell));
    if (m.run.run_mode >= 3 && m.run.run_mode <= 5) blocks.push_back(wave_block(m, cell));
    return blocks;
}

void solver_fail_dump(const model& m, int cell, int equation) {
    // Formatting happens before the lock is taken, so threads wait only for each other's printing.
    // The lock then covers the whole loop, which keeps the blocks of one report together.
    const std::vector<lines> blocks = fail_dump_blocks(m, cell, equation);
    std::lock_guard lock(dump_mutex());
    for (const lines& b : blocks) diag_print_lines(b);
}

void solver_fail_stop(const model& m, int cell, int equation, std::string_view message) {
    // The dump has released its lock on return, so the mutex is not held by this thread while
    // diag_error ends the program.
    solver_fail_dump(m, cell, equation);
    diag_error(message);
}

}  // namespace qel
