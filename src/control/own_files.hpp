#pragma once
// The files a run opens again and again by their names: a text output each
// record is appended to, a model-data file opened for each record, the
// statistics file copied for each batch. Between two opens another user who
// may write the folder could put a link (or another file) in the place of
// the run's file, and the run would append its records through it into a
// file of its own user's. So the run notes the file it made or took up
// under each such name (its device and inode, and whether the name was a
// link then), and every later open of the name goes through own_file_open:
// the descriptor it gives is the noted file itself (compared after the
// open, on the descriptor), reached through no link that was not there when
// the file was noted. A name that names another file now (a link, another
// file moved into its place, a folder) ends the run with the file named,
// before anything is written through it; a name that names nothing (the
// file removed) is made new by the run where the open may create the file
// (O_CREAT | O_EXCL | O_NOFOLLOW), else ends the run the same way:
//   "ERROR: Could not write file: <file>"
//   "  It is no longer the file this run writes: <what it is now>"
//   "  Nothing was written through it; the run stops"
// The first open of a name the run has not noted is checked as the log is:
// a link another user made where others may write is not followed
// (file_link_followed, file_claims.hpp); the file opened is noted.
//
// Notes are kept only while claims are on (file_claims_on, the program and
// tests that play a run): a library routine used alone opens names as they
// are.
#include <string>

namespace qel {

// `file` is about to be replaced by the run's own `made` (a temporary file
// it wrote and renames over it next): from then on the name is that file's.
void own_file_becomes(const std::string& file, const std::string& made);

// Opens `file` (flags of open(2): O_WRONLY | O_APPEND, O_RDWR or O_RDONLY;
// O_CREAT only makes a file for a name not noted) as said above. Never
// throws: -1 when it cannot be opened (errno) or is refused, with *refused
// set to why it is refused (empty when the open itself failed).
int own_file_try_open(const std::string& file, int flags, std::string* refused);

// The same, ending the run when the file is refused (the open failing is
// left to the caller: -1 and errno).
int own_file_open(const std::string& file, int flags);

// The check of own_file_open alone, before a library opens the file by its
// name (HDF5 looks at the file's first bytes before its driver opens it):
// ends the run when the name names another file than the one noted.
void own_file_check(const std::string& file);

// Why the last open of `file` through own_file_try_open was refused (empty
// when it was not): a writer whose open went through a library (HDF5) ends
// the run with it (own_file_refused_stop).
std::string own_file_refusal(const std::string& file);
void own_file_refused_stop(const std::string& file);

// Forgets every note (a new run in the same process).
void own_files_clear();

}  // namespace qel
