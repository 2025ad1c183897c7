#pragma once
// Hydraulic structures of the flow grid: tide gates (with operation
// schedules), weirs, culverts and rubble mounds. Plain records: no
// out-of-line code.
//
// Every property is one array over the structures of its kind, 1..n. Cell
// properties are one flat list over all structures of the kind in structure
// order; a running end index over 0..n gives the slices: the cells of
// structure s are the entries ncell[s-1]+1 .. ncell[s], ncell[0] = 0. The
// running indexes are std::vector indexed from 0 for that reason.
//
// Cell lists hold input-grid ids as read; struct_init turns them into active
// cells. Face codes are the grid's side codes 1..4 (1 +y, 2 +x, 3 -y, 4 -x);
// positive structure discharge flows towards the ORIENTATION face.
// Elevations in m in the datum of zb, schedule times in hours.
#include <array>
#include <cstddef>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "control/array1.hpp"
#include "hydro/cell_links.hpp"
#include "io/text_output.hpp"

namespace qel {

struct tidegate {
    int ntidegate = 0;
    std::vector<int> tg_ncell;  // running end index of each gate's cells (0..ntidegate)
    vec1<int> tg_cell;          // cell of each gate cell
    vec1<float> tg_distcoef;    // share of the cell in the gate discharge
    vec1<int> tg_open;          // 1 while the cell's gate is open in this step
    vec1<float> tg_q;           // discharge per unit face length (m^2/s), towards the ORIENTATION face
    vec1<float> tg_dq_dn;       // d tg_q / d downstream level (m/s)
    vec1<float> tg_dq_up;       // d tg_q / d upstream level (m/s)
    vec1<int> tg_orient;        // ORIENTATION as read
    vec1<int> tg_face;          // face code of the flow terms (copy of tg_orient)
    vec1<int> tg_face_opp;      // its opposite code
    mat1<float> tg_flowcoef;    // (gate, 1) towards the ORIENTATION face, (gate, 2) the other way
    vec1<float> tg_openh;       // OPEN_HEIGHT (m)
    vec1<float> tg_botelev;     // BOTTOM_ELEVATION (m)
    vec1<int> tg_meth;          // discharge method
    vec1<float> tg_qtotal;      // total discharge of the gate (m^3/s)
    vec1<int> tg_optype;        // 1 regular, 2 designated windows, 3 by levels, 4 always open
    std::vector<int> tg_nctl;   // running end index of each gate's control elements (0..ntidegate)
    vec1<float> tg_sched;       // schedule values of all gates in gate order (h)

    // What the card readers have created so far.
    std::string where;        // the count card and its line, for messages
    std::string cells_where;  // the card of the cells and its line, for messages

    bool gates_made = false;  // per-gate arrays (count card)
    bool cells_made = false;  // per-cell arrays (cell counts)
    bool sched_read = false;  // a schedule card or block
    bool sched_made = false;  // tg_sched (control-element counts)
};

struct weir {
    int nweir = 0;
    std::vector<int> wr_ncell;  // running end index of each weir's cells (0..nweir)
    vec1<int> wr_cell;
    vec1<float> wr_distcoef;
    vec1<float> wr_q;  // discharge per unit face length (m^2/s)
    vec1<float> wr_dq_dn, wr_dq_up;
    vec1<int> wr_orient;
    vec1<int> wr_face, wr_face_opp;
    vec1<int> wr_type;  // TYPE as read
    mat1<float> wr_flowcoef;
    vec1<float> wr_crest;  // CREST_ELEVATION (m)
    vec1<int> wr_meth;
    vec1<float> wr_qtotal;

    std::string where;        // the count card and its line, for messages
    std::string cells_where;  // the card of the cells and its line, for messages

    bool weirs_made = false;
    bool cells_made = false;
};

struct culvert {
    int nculvert = 0;
    mat1<int> cv_cell;  // (culvert, 1) the cell at end 1, (culvert, 2) at end 2
    vec1<int> cv_type;  // 1 circular barrel, 2 box barrel
    vec1<int> cv_flap;  // 1 no flow from end 2 towards end 1
    vec1<float> cv_radius, cv_width, cv_height, cv_length;  // m
    vec1<float> cv_darcy;                                   // Darcy friction factor
    vec1<float> cv_manning;                                 // Manning coefficient (s/m^(1/3))
    vec1<float> cv_invert1, cv_invert2;                     // invert elevations (m)
    vec1<float> cv_entry1, cv_entry2;                       // entry head-loss coefficients
    vec1<float> cv_exit1, cv_exit2;                         // exit head-loss coefficients
    vec1<float> cv_angle1, cv_angle2;                       // outflow angles (rad)
    vec1<float> cv_q;                                       // discharge end 1 to end 2 (m^3/s)
    vec1<float> cv_dq1, cv_dq2;                             // d cv_q / d level at end 1, end 2 (m^2/s)
    vec1<float> cv_vel;                                     // barrel velocity (m/s)

    std::string where;        // the count card and its line, for messages
    std::string cells_where;  // the card of the cells and its line, for messages

    bool culverts_made = false;

    // An end cell whose bed the set-up lowered to its culvert's invert, for
    // the settings summary.
    struct lowered_end {
        int culvert = 0, end = 0, cell = 0;  // cell: active index
        float bed_before = 0.0f, bed_after = 0.0f;
    };
    std::vector<lowered_end> lowered;
};

// A dataset in a model-data file: the file and the group path inside it.
struct struct_dataset {
    std::string file;
    std::string path;
};

struct rubblemound {
    int nrubble = 0;
    int rm_on = 0;              // 1 once a rubble-mound block has been read
    std::vector<int> rm_ncell;  // running end index of each entry's cells (0..nrubble)
    vec1<int> rm_cell;
    vec1<float> rm_diam;     // rock diameter d (m)
    vec1<float> rm_poros;    // porosity n
    vec1<float> rm_basedep;  // depth of the base below the datum (m); block form only
    vec1<float> rm_method;   // Forchheimer coefficient method code
    vec1<float> rm_acoef;    // linear Forchheimer coefficient a (s/m)
    vec1<float> rm_bcoef;    // quadratic Forchheimer coefficient b (s^2/m^2)
    struct_dataset rm_mask_dset, rm_diam_dset, rm_poros_dset, rm_basedep_dset, rm_method_dset;
    // A constant above 0 takes the place of its dataset.
    float rm_diam_const = 0.0f, rm_poros_const = 0.0f, rm_basedep_const = 0.0f, rm_method_const = 0.0f;
    std::string cells_where;  // the one-line card and its line, for messages
    std::string where;        // the block's begin card and its line, for messages
    // The constant cards as written and their lines ("  Line <n> of <file>"),
    // diameter, porosity, base depth, method; empty when not given.
    std::array<std::string, 4> const_card, const_place;

    // Entry of each cell (ncells_total, 0 outside every mound), built at the
    // first momentum assembly.
    vec1<int> rm_entry;

    // Work arrays of the initialisation, one value per cell: the mask and the
    // four property datasets as read.
    vec1<float> work_mask, work_diam, work_poros, work_basedep, work_method;
};

// The mound entry of every cell, rm_entry (ncells_total cells, 0 outside
// every mound), formed when the structures are set up.
inline void rm_entry_build(int ncells_total, rubblemound& rm) {
    rm.rm_entry.assign(static_cast<std::size_t>(ncells_total), 0);
    for (int s = 1; s <= rm.nrubble; ++s)
        for (int j = rm.rm_ncell[static_cast<std::size_t>(s) - 1] + 1;
             j <= rm.rm_ncell[static_cast<std::size_t>(s)]; ++j)
            rm.rm_entry(rm.rm_cell(j)) = s;
}

// The share of cell i's area whose water the cell holds, wet or dry: the
// porosity n of its mound in a rubble-mound cell (the stone holds none), 1
// elsewhere (and everywhere before the mound index rm_entry is built). The
// flow's storage, the salinity's time term and the salt balance all take
// it from here.
inline float rm_pore_share(const rubblemound& rm, int i) {
    if (rm.nrubble < 1 || static_cast<std::ptrdiff_t>(rm.rm_entry.size()) < i) return 1.0f;
    const int s = rm.rm_entry(i);
    return s >= 1 ? rm.rm_poros(s) : 1.0f;
}

// The four text outputs of the gate and weir totals: METH-1 gates, METH-2
// gates, METH-1 weirs, METH-2 weirs. Opened at their first record and kept
// open to the end of the run.
struct struct_outputs {
    std::string prefix;      // folder and simulation label; empty: not set up
    bool cold_start = true;  // replace the files (true) or append to them
    std::array<std::shared_ptr<text_file_appender>, 4> file;
};

struct struct_state {
    tidegate tg;
    weir wr;
    culvert cv;
    rubblemound rm;
    struct_outputs out;
    // Rows of the pressure-correction solve: iwet, and 1 at the gate and
    // weir cells linked in the current iteration (struct_bound_pp).
    vec1<int> pp_rows;
    // Part of each cell's area that stores water (struct_storage_share).
    std::vector<float> storage_share;
    // Cells the last wetting pass held wet through a structure (struct_feed_dry).
    std::vector<int> held_cells;
    // The discharges of the step as links between the cells they join, and
    // for each link the records its kept share scales (struct_floor_links).
    cell_links floor_links;
    std::vector<std::array<float*, 2>> floor_records;
};

}  // namespace qel
