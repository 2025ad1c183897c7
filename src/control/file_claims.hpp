#pragma once
// Claims on the files a run writes, seen by every other run on the machine
// whatever its process namespace (a container sharing the folder): two runs
// never write one file, and a temporary file is taken for a stopped run's
// leftover only when no run still going holds it.
//
// A claim is an open-file-description lock (F_OFD_SETLK) on one byte of the
// folder's claim file ".qel_runs.lock", at an offset the file's name gives,
// and, while a file is there under the name, one on a byte of that file
// itself: a file has one set of locks whatever name (hard link) it is
// reached by, so two names of one file are one claim. The second lock
// follows the name to the file it names now (a file made under it, or a
// temporary file renamed over it) at the next claim taken or given back in
// the folder, and at file_claims_settle.
// It is held on the one descriptor the run keeps open on that file from the
// claim to its end (or to file_claim_drop), so no writer that opens and
// closes the claimed file itself (HDF5 among them) can let it go; and it
// belongs to the name, so it holds before the file is made, and across
// every temporary file renamed over it. The kernel drops it when the run
// ends however it ends (kill -9 too). The claim file goes with the last run
// in the folder that leaves; one left by a killed run is taken over by the
// next run in the folder and goes with it.
//
// The claim file a run makes is made readable and writable by every user
// (whatever the umask), so that the runs of every user who may write the
// folder see each other's claims; the mode of a claim file the run did not
// make is never changed, and a claim file is never made, cut or changed
// through a link. Where the claim file cannot be used (it is a folder, a
// link to nowhere or one another user made, a file this run may not write,
// on a file system without locks), or the run may not write the folder, no
// claim is taken and the caller learns why (claim_fault): a run never
// writes a file it has not claimed.
//
// Claims are taken only in a process that has switched them on
// (file_claims_on, the main program; a test that plays another run): a
// library routine used alone claims nothing and sees no claim.
#include <string>

namespace qel {

enum class claim_answer {
    taken,        // the run holds it now (or held it already)
    other_run,    // a run still going holds it
    not_claimed,  // no claim can be made here (claims off, a folder that is not there, or a
                  // claim file that cannot be used: claim_fault)
};

// What keeps a run from claiming a file.
enum class claim_fault_kind {
    claim_file,  // the folder's claim file cannot be used
    folder,      // the run may not make or rename files in the folder
    link,        // a link on the way to the file that the run does not follow (link_followed)
};

// Why a file cannot be claimed.
struct claim_fault {
    std::string claim_file;  // the claim file, the folder or the link, as the user names it:
                             // relative to the working folder when inside it
    std::string cause;       // "It is a folder", ...
    std::string remedy;      // what the user does
    claim_fault_kind kind = claim_fault_kind::claim_file;
};

// (off again: a test that played another run)
void file_claims_on(bool on = true);
bool file_claims_are_on();

// A run writes through no link that another user made where others may
// have planted it: a link met on the way to a file the run writes (the
// file's own name, a folder on its path, the claim file) is followed only
// when the run's user or root made it, or when the folder it lies in is
// its maker's alone (owned by the maker, no group or others write). Else
// the file is not claimed and *fault (kind link) names the link.
// A name that leads through no link, or only through links so followed,
// passes.
bool file_link_followed(const std::string& file, claim_fault* fault = nullptr);

// Opens the claim file of the folder `file` is written in, as a claim on it
// would, without claiming a name: not_claimed and *fault when no claim
// could be taken there (the claim file cannot be used, the run may not write
// the folder, a link on the way it does not follow), else taken.
claim_answer file_claims_folder_check(const std::string& file, claim_fault* fault);

// Takes the claim on `file`. Each take is given back by one file_claim_drop;
// a claim never given back is held to the end of the run.
// When the folder's claim file cannot be used the answer is not_claimed and
// *fault says why.
claim_answer file_claim_take(const std::string& file, claim_fault* fault = nullptr);
void file_claim_drop(const std::string& file);

// Moves the claim on each file to the file its name names now (one made
// since it was claimed, or renamed over it), and lets go of a file the name
// no longer names.
void file_claims_settle();

// Gives back every claim and removes the claim files no other run holds
// (the end of a run, or a new run in the same process).
void file_claims_drop_all();

// In a child process after fork: forgets the parent's claims without giving
// them back (the parent holds them still), so that the child claims as a
// run of its own.
void file_claims_after_fork();

// The same for the handler of a stop signal: async-signal-safe (fcntl,
// stat, unlink, close only).
void file_claims_drop_all_on_signal();

}  // namespace qel
