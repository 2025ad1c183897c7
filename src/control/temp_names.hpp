#pragma once
// The temporary names files are written under before they are renamed over
// their own names. A temporary file lies beside its target (a rename stays
// within one file system), carries the id of the process that writes it and
// is claimed while it is written (file_claims.hpp), so two runs started in
// one folder never write into, or rename away, each other's temporary file.
#include <filesystem>
#include <string>
#include <string_view>

namespace qel {

// "<file>.<process id>.<kind>", or "<file>.<process id>-<n>.<kind>" with the
// first n from 1 on that is free when that name is a file the run reads or
// writes (an input, an output, the log), another run's temporary file or a
// file that is there. The first time a run names a temporary file of
// `file` (of any kind), the leftovers of `file` go (remove_stale_temps):
// every temporary file is named here, so the next run that writes a file
// removes what a run stopped while writing it left. A temporary file is
// never named after another one: what is written into a temporary file
// (the datasets of a hot start, the room its records take) is written
// there directly, and a probe of its room is named after its file.
std::string temp_name_beside(const std::string& file, std::string_view kind = "tmp");

// The name of a temporary file of `file` that the run has just made: new
// and empty (O_CREAT | O_EXCL | O_NOFOLLOW), claimed, recorded and removed
// by the handler of a stop signal from the instant it is there. It is
// temp_name_beside's name, or, where a file or link took that name since it
// was chosen (whoever made it), the next free "<file>.<id>-<n>.<kind>": a
// run never writes into a file it did not make. Hold it at once
// (temp_file_held) and write it through temp_file_path or temp_file_open.
// Where the folder takes no new file the name is given unmade, and the
// writer's own open says why.
std::string temp_file_made(const std::string& file, std::string_view kind = "tmp");
std::filesystem::path temp_file_made(const std::filesystem::path& file, std::string_view kind = "tmp");

// The path a temporary file this run made and holds is opened by to write
// it: /proc/self/fd/<n> of the descriptor kept while it is held, which
// leads to the very file made whatever its name leads to now (a file or
// link another user put there in a folder without the sticky bit); the
// name itself for any other file, and where /proc is not mounted.
std::string temp_file_path(const std::string& name);

// open(2) of a temporary file of this run through temp_file_path (O_CREAT,
// O_EXCL and O_NOFOLLOW dropped: the file is there); any other name is
// opened as asked, never through a link.
int temp_file_open(const std::string& name, int flags);

// Removes the temporary files of `file` of that kind left by a run stopped
// while it wrote them ("<file>.<id>.<kind>" that no run still going holds:
// file_claims.hpp; where no claim can be made, whose process is gone), each
// named in a message. A temporary file of a run still going stays, in
// whatever process namespace it runs, and so does every file the run reads
// or writes (an input, an output or the log that only carries such a name:
// input_guard_in_use) and the temporary files this process writes now.
// `what` says what such a file is where "the temporary file of <file> left
// by a run stopped while writing it" would not.
void remove_stale_temps(const std::string& file, std::string_view kind, std::string_view what = {});

// The same for every kind a file is written under ("tmp", "writing", "part",
// "compacting") and the room probes ("room", file_room.hpp), and for the
// names earlier runs built on them ("<file>.<id>.writing.<id>.part").
void remove_stale_temps(const std::string& file);

// The file a temporary name of this run was chosen for (temp_name_beside),
// or the name itself when it is none.
std::string temp_file_target(const std::string& name);

// How a message names a file that may be a temporary one of this run: the
// file the user asked for, and the temporary name it is written under
// ("Hot_Start.h5 (written as Hot_Start.h5.4711.writing)").
std::string temp_file_shown(const std::string& name);

// A temporary file of this process, claimed while it is held (no other run
// takes it for a leftover), removed when the run ends before it is renamed: when the object goes without
// release (a fatal error on the way) and when a stop signal ends the program (temp_files_remove_held).
// The file is the one temp_file_made made; a name it did not make is made
// here, and where a file is there already the object holds nothing.
//   tmp = temp_file_made(file);  temp_file_held held(tmp);  ...write tmp, rename it...  held.release();
class temp_file_held {
public:
    explicit temp_file_held(const std::string& name);
    ~temp_file_held();
    temp_file_held(const temp_file_held&) = delete;
    temp_file_held& operator=(const temp_file_held&) = delete;
    // The file has been renamed (or removed): it is no longer removed here.
    void release();

private:
    std::string name_;  // (empty: nothing held)
};

// Removes every temporary file held now, and the run's records of them
// (temp_records_on); async-signal-safe (unlink only), for the handler of the
// stop signal `sig`. False when a temporary file is being made or given up
// on another thread: that thread removes them as it is done, drops the
// run's claims and ends the program with `sig`, and the handler returns.
bool temp_files_remove_held(int sig);

// A name alone does not tell a temporary file from a user's file or a
// finished file of another run that carries such a name. A run records each
// temporary file it makes, in the folder the file lies in
// (".qel_temps.<process id>[-<n>]", locked while the run goes): the file is
// made empty and its identity (device, inode and, where the file system keeps
// it, its birth time) written there before anything else is written into
// it, and its record is closed when it is renamed or removed. The run's
// records go when it ends. A later run takes a file for a leftover only when
// the records of a run that has gone name it and it is that very file still
// (temp_records_on; without it nothing is recorded and nothing removed).
void temp_records_on(bool on = true);

// The end of a run: its records go (in every folder) once none of their
// files is left.
void temp_records_close();

// `file` is a file the run writes itself (an output, the log): it is no
// leftover of a run stopped before, whatever a record of that run says, now
// or for the runs after this one. While the log is deferred
// (temp_records_defer: the run may still stop at its set-up, writing and
// removing nothing) the records of other runs are left as they are until
// temp_records_settle.
void temp_records_forget(const std::string& file);

// The run defers its log (it may still stop at its set-up): from now on
// until temp_records_settle the records of stopped runs are left as they are.
void temp_records_defer();

// The run holds its claims and begins to write: the records of the files
// temp_records_forget named meanwhile are settled now.
void temp_records_settle();

}  // namespace qel
