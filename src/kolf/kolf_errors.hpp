#pragma once
// The library's error list and its hook into HDF5's error reporting.
//
// The library never prints HDF5's error reports. Once kopInstallErrorHandler
// has run (the file open and create operations do it), every failing HDF5
// call has its error stack written into one process-wide list of text lines,
// three lines per stack entry; the library's own messages go to the same
// list. The list holds at most kop_max_errors lines of at most
// kop_error_line_size - 1 characters: later lines are dropped and longer
// lines are cut. It is emptied by every file open and create.
//
// Probes that only ask whether an object exists hold a kop_quiet_errors for
// the probing call, so that an absent object leaves nothing in the list.
// Not thread-safe: the library is used from one thread of control.
#include <hdf5.h>

namespace qel {

inline constexpr int kop_max_errors = 256;
inline constexpr int kop_error_line_size = 256;  // with the terminating NUL

// Adds one line (cut to 255 characters); dropped once 256 lines are held.
void kopAddError(const char* text);
// Number of lines held (0 to 256).
int kopGetNumErrors();
// Copies line i into buffers[i] (each of kop_error_line_size characters) for
// every i below count, passing over null buffers. 1, or -1 (nothing copied)
// when count differs from the number held or no line was ever added.
[[nodiscard]] int kopGetErrors(int count, char* const* buffers);
// Empties the list.
void kopClearErrors();

// HDF5's automatic error handler: walks the current error stack, innermost
// failure first, and adds the lines of each entry. Returns 0.
herr_t kopHdfErrorCallback(hid_t estack, void* clientData);
// Adds the three lines of one error-stack entry. Returns 0.
herr_t kopFormatErrorEntry(unsigned n, const H5E_error2_t* entry, void* clientData);
// Points HDF5's automatic error reporting at the collector.
[[nodiscard]] int kopInstallErrorHandler();

// Switches HDF5's automatic error reporting off for its lifetime and puts the
// previous handler back afterwards.
class kop_quiet_errors {
public:
    kop_quiet_errors();
    ~kop_quiet_errors();
    kop_quiet_errors(const kop_quiet_errors&) = delete;
    kop_quiet_errors& operator=(const kop_quiet_errors&) = delete;

private:
    H5E_auto2_t func_ = nullptr;
    void* data_ = nullptr;
    bool saved_ = false;
};

}  // namespace qel
