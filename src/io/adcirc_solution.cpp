#include "io/adcirc_solution.hpp"

#include <cmath>
#include <cstddef>
#include <string>

#include "control/fixed_format.hpp"
#include "control/free_reader.hpp"
#include "control/line_reader.hpp"
#include "control/messages.hpp"
#include "io/input_text.hpp"

namespace qel {

namespace {

// Status code of a failed free-form read: -1 at the end of the file, a
// positive code for a value that cannot be read.
int read_code(read_status st) {
    switch (st) {
        case read_status::ok:
            return 0;
        case read_status::end_of_file:
            return -1;
        case read_status::bad_data:
        case read_status::missing_value:
            return 1;
    }
    return 1;
}

std::string file_line(const line_reader& in) {
    return "  File: " + in.name();
}

void check_size(const line_reader& in, int nnodes, const vec1<float>& a, const char* what) {
    if (nnodes > 0 && a.size() < static_cast<std::size_t>(nnodes))
        diag_error("Solution array shorter than the parent node count", file_line(in),
                   free_line("  nnodes=", nnodes),
                   free_line(std::string("  size of ") + what + "=", static_cast<long long>(a.size())));
}

// The time line of a record; on failure the four lines of the message, the
// file named last.
void read_time(line_reader& in, const char* kind, float& time, int& status) {
    free_reader r(in);
    float t = time;
    const read_status st = r.read(t);
    status = read_code(st);
    if (st != read_status::ok)
        diag_error("Could not read time stamp information in", std::string("  ADCIRC ") + kind + " file",
                   free_line("  timesec=", time), free_line("  ierr=", status), file_line(in));
    time = t;
}

}  // namespace

void read_fort63_step(line_reader& in, int nnodes, float& time, vec1<float>& wse, int& status) {
    check_size(in, nnodes, wse, "wse");
    with_input_errors(in.name(), [&] {
        read_time(in, "fort.63", time, status);
        if (nnodes <= 0) {
            // a read that wants no value takes one line
            if (!in.next()) {
                status = -1;
                diag_error("Could not read water level data in", "  ADCIRC fort.63 file", file_line(in));
            }
            return;
        }
        // all node entries in one read: pairs may run over lines in any way
        free_reader r(in);
        for (int k = 1; k <= nnodes; ++k) {
            int node = 0;
            const read_status st = r.read(node, wse(k));
            if (st != read_status::ok) {
                status = read_code(st);
                diag_error("Could not read water level data in", "  ADCIRC fort.63 file",
                           free_line("  k=", k), free_line("  ierr=", status), file_line(in));
            }
        }
        status = 0;
    });
}

void read_fort64_step(line_reader& in, int nnodes, float& time, vec1<float>& u, vec1<float>& v, int& status) {
    check_size(in, nnodes, u, "u");
    check_size(in, nnodes, v, "v");
    with_input_errors(in.name(), [&] {
        read_time(in, "fort.64", time, status);
        for (int k = 1; k <= nnodes; ++k) {
            // one node to a line: values beyond the third are ignored
            free_reader r(in);
            int node = 0;
            const read_status st = r.read(node, u(k), v(k));
            status = read_code(st);
            if (st != read_status::ok)
                diag_error("Could not read velocity data in", "  ADCIRC fort.64 file", free_line("  k=", k),
                           free_line("  ierr=", status), file_line(in));
            const bool dry = u(k) == adcirc_dry_value && v(k) == adcirc_dry_value;
            if (!dry && (std::fabs(u(k)) > adcirc_vel_limit || std::fabs(v(k)) > adcirc_vel_limit))
                diag_warning("Large velocities found in ", "  ADCIRC fort.64 file", free_line("  k=", k),
                             free_line("  un(k)=", u(k)), free_line("  vn(k)=", v(k)));
        }
        status = 0;
    });
}

}  // namespace qel
