#pragma once
// The wave setup and run-up level of a record: the run-up level of every
// cell, the setup file "setup.wav" (setup, run-up level and direction
// blocks) and the exchange of the first pass's setup and run-up with the
// second pass of a two-pass record.
#include <string>

#include "wave/wave_array.hpp"

namespace qel {

struct wave_model;

// The first pass's setup, run-up level and breaking flags, held for the
// second pass of the same record on the first pass's computational grid.
struct wave_setup_blocks {
    bool held = false;
    int itms = 0;                       // record they belong to
    int ni = 0, nj = 0;                 // first pass's computational grid
    int wave_index = 0, wave_date = 0;  // the record's id
    wave_array<float> eta, runup;
    wave_array<int> brk;
};

// Work fields of the record's run-up level, allocated once per run.
struct wave_runup_work {
    wave_array<float> runup_level;  // run-up level per computational cell, m
    wave_array<float> depth_runup;  // input grid: depth file with the structure cells written in, m
    wave_array<float> eta_start;    // setup of the pass before the run-up step, m
    wave_setup_blocks kept;         // the first pass's blocks for the second
};

// The record-id header of "setup.wav": (I8,I10) for an index of five
// digits, the cycle number of a file-based steering run, else (I7,I6).
std::string wave_setup_header(int wave_date, int wave_index, int isteer, int iidate);

// Opens "setup.wav" with its header ni, nj and dx (ikolf 0, kout >= 0,
// irs >= 2): replaced, or continued after the partition file "total.wav"
// of an earlier run (iwet -2) and by the later cycles of a file-based
// steering run.
void wave_open_setup_output(wave_model& wm, const std::string& grid_header);

// The run-up level of the pass (every pass): with irs <= 1 the setup plus
// water level plus half the height; with irs >= 2 the run-up onto dry
// cells and structures, the setup raised where the still water lies below
// the bed, and in a two-pass record the first pass's blocks held for the
// second, which keeps the larger setup and run-up and the breaking of both.
void wave_runup_step(wave_model& wm);

// The record's blocks of "setup.wav": setup (16F7.3), run-up level
// (16F9.4) and the direction, turned by 180 degrees where the setup is
// negative (16F6.0), rows J = NJ..1 of the input grid.
void wave_write_setup_blocks(wave_model& wm);

}  // namespace qel
