/*
 * Writes the state of one cell and size class as labelled text lines. sed_cell_dump tests the cell
 * and class numbers before it asks sed_cell_dump_lines for the block, because that function
 * indexes most arrays untested.
 */
#include "sediment/sed_cell_dump.hpp"

#include "control/fixed_format.hpp"
#include "control/messages.hpp"

namespace qel {

std::vector<std::string> sed_cell_dump_lines(const sed_step_env& e, const sed_state& ss, int i, int ks) {
    const grid_geom& g = e.g;
    const flow_state& fs = e.fs;
    // Arrays count from 1, so a size of at least i means that element i exists. Without a positive
    // cell_id the index i itself is shown.
    const int id = static_cast<long>(g.cell_id.size()) >= i && g.cell_id(i) > 0 ? g.cell_id(i) : i;
    std::vector<std::string> b{"", free_line("id =", id, "ks =", ks)};
    if (g.grid_type == 0 && static_cast<long>(g.cell_i.size()) >= i && static_cast<long>(g.cell_j.size()) >= i)
        b.push_back(free_line(" Column =", g.cell_i(i), " Row =", g.cell_j(i)));
    b.push_back(free_line("Ctk1(i,ks) =", ss.Ctk1(i, ks)));
    b.push_back(free_line("Ctk(i,ks) =", ss.Ctk(i, ks)));
    b.push_back(free_line("Ctkstar(i,ks) =", ss.Ctkstar(i, ks)));
    b.push_back(free_line("CtstarP(i,ks) =", ss.CtstarP(i, ks)));
    // front() is the first layer, the 1 in the label.
    b.push_back(free_line("pbk(i,ks,1) =", ss.pbk.front()(i, ks)));
    b.push_back(free_line("Sb(i,ks) =", ss.Sb(i, ks)));
    b.push_back(free_line("alphat(i) =", ss.alphat(i)));
    b.push_back(free_line("su(i) =", fs.su(i)));
    b.push_back(free_line("sp(i) =", fs.sp(i)));
    b.push_back(free_line("h(i) =", fs.h(i)));
    b.push_back(free_line("eta(i) =", fs.eta(i)));
    b.push_back(free_line("zb(i) =", g.zb(i)));
    b.push_back(free_line("dzb(i) =", ss.dzb(i)));
    b.push_back(free_line("uv(i) =", fs.uv(i)));
    b.push_back(free_line("u(i) =", fs.u(i)));
    b.push_back(free_line("v(i) =", fs.v(i)));

    // The wave fields of every run mode with waves, constant waves included.
    if (e.rc.run_mode > 2) {
        const wave_forcing& w = e.waves;
        const auto wave = [&](const char* label, const vec1<float>& a) {
            // A wave array too short to hold cell i is left out of the block, so the number of
            // lines varies.
            if (static_cast<long>(a.size()) >= i) b.push_back(free_line(label, a(i)));
        };
        wave("Whgt(i) =", w.whgt);
        wave("Worb(i) ", w.worb);
        wave("Worbrep(i) =", w.worbrep);
        wave("Wang(i) =", w.wang);
        wave("Wper(i) =", w.wper);
        wave("Wlen(i) =", w.wlen);
    }
    return b;
}

void sed_cell_dump(sed_step_env& e, const sed_params&, const sed_state& ss, int cell, int ks) {
    // Numbers out of range print nothing and raise no error; the class limit is the second
    // dimension of Ctk.
    if (cell < 1 || cell > e.g.ncells || ks < 1 || ks > static_cast<int>(ss.Ctk.size2())) return;
    diag_print_lines(sed_cell_dump_lines(e, ss, cell, ks));
}

}  // namespace qel
