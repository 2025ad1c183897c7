#pragma once
// The wave model's gridded text outputs: the wave field, breaking and
// radiation-stress files and the total, swell and sea partition files. They
// are opened once at the set-up and written by every record in the input
// grid's orientation and cell order, rows from J = NJ down to 1.
//
// A file the run replaces is written under a temporary name beside the old
// one and takes its name as soon as its header is written; an appended file
// continues where it ends. A failed write ends the run naming the file; a
// record cut off (a full disk, the file-size limit) goes, so the file ends
// with the last whole record, and a new file not yet under its own name is
// removed.
#include <cstdint>
#include <memory>
#include <string>

#include "control/temp_names.hpp"

namespace qel {

struct wave_model;

// An open text output: its descriptor and the lines of the record being
// formed, written at the record's end with one call.
struct wave_text_sink {
    int fd = -1;
    std::string record;
    wave_text_sink() = default;
    wave_text_sink(const wave_text_sink&) = delete;
    wave_text_sink& operator=(const wave_text_sink&) = delete;
    ~wave_text_sink();
};

class wave_text_file {
public:
    bool is_open() const { return out_ != nullptr; }
    const std::string& name() const { return name_; }
    // A new file under a temporary name (renamed by commit).
    void create(const std::string& name);
    // The existing file continued at its end (created when missing).
    void append(const std::string& name);
    void line(const std::string& text);
    // The header is complete: a new file takes its own name (while the
    // outputs are held, at their release).
    void commit();
    // A new file not yet under its own name is removed; the file of that
    // name stays as it was.
    void discard();
    // Written out to disk, so that the file can be read between records; the
    // end of a record (what a failed write later cuts the file back to).
    void flush();
    void close();

private:
    void rename_now();
    // The stream is written out and the file's length kept as whole.
    void flush_whole();
    [[noreturn]] void fail();
    // The temporary name is given up (renamed or removed): no longer held.
    void let_go();
    std::string name_, tmp_;
    // The temporary file, claimed while it is written and removed when a
    // stop signal or a fatal error ends the run before it is renamed.
    std::shared_ptr<temp_file_held> held_;
    std::shared_ptr<wave_text_sink> out_;
    std::uintmax_t whole_ = 0;  // length of the file up to its last whole record
};

struct wave_text_outputs {
    wave_text_file wavfld, brk, rads, total, swell, sea;
    wave_text_file setup;                 // "setup.wav"
    wave_text_file spec, selht;           // observation cells
    wave_text_file nest, wavspc, nstdat;  // nest points
    wave_text_file pts;                   // "wave.pts"
};

// A wave-only run holds the files it replaces under their temporary names
// until its first record is written: a run that computes nothing leaves
// the files of an earlier run in its folder as they were. Held from this
// call until wave_outputs_release or wave_outputs_discard.
void wave_outputs_hold();
// The held files take their names (after the first record); nothing when
// nothing is held.
void wave_outputs_release(wave_text_outputs& t);
// The held files are removed (the run computed nothing or stopped before
// its first record was written).
void wave_outputs_discard(wave_text_outputs& t);

// Opens the field files of a run with ikolf 0 and writes their headers
// (ni, nj and dx); the marker files "total.wav" and "swell.wav" of an earlier
// run switch iwet (-2, then -3), reported on the console and in the log.
void wave_open_field_outputs(wave_model& wm, int run_mode);

// The record-id header of the wave field, break and radstress files, and of
// the partition files.
std::string wave_field_header(int wave_date, int wave_index);
std::string wave_part_header(int wave_date, int wave_index, int isteer, int iidate);

// Rows of a block: one value per input cell I = 1..NI of row J, 16 per line.
// The breaking dissipation (ibre >= 2) and the radiation stress, written
// after the passes of a record before the directions are turned back.
void wave_write_field_forcing(wave_model& wm);
// The breaking flags (ibre 1), the wave field and the partition files.
void wave_write_field_blocks(wave_model& wm);

}  // namespace qel
