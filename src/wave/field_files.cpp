/*
 * Settles which optional field files a wave run uses and holds their headers against the wave
 * grid. The reflection fields are read whole into wave_field_files, while for mud and friction
 * only the header is checked and the file closed again. Where a file is absent or left unread, the
 * options are changed in place, so wave_field_files_read must run before code that relies on them.
 * A header or row that cannot be used ends the run through diag_error, and file errors are turned
 * into the same kind of message.
 */
#include "wave/field_files.hpp"

#include <filesystem>
#include <span>
#include <vector>

#include "control/fixed_format.hpp"
#include "control/free_reader.hpp"
#include "control/io_error.hpp"
#include "control/messages.hpp"
#include "wave/value_block.hpp"
#include "wave/wave_console.hpp"
#include "wave/wave_options.hpp"

namespace qel {

namespace {

bool exists(const std::string& name) {
    std::error_code ec;
    return std::filesystem::is_regular_file(name, ec);
}

struct field_header {
    int ni = 0, nj = 0;
    float dx = 0.0f;
    bool ok = false;
};

field_header read_header(line_reader& in, bool with_dx) {
    field_header h;
    free_reader r(in);
    const read_status st = with_dx ? r.read(h.ni, h.nj, h.dx) : r.read(h.ni, h.nj);
    // A read that reports ok must also have taken every value, three with dx and two without;
    // otherwise the fields not reached would still hold their zeros and pass for a grid size.
    h.ok = st == read_status::ok && r.values_read() == (with_dx ? 3 : 2);
    return h;
}

// Shows both sizes side by side: a friction file for 100 80 on a grid of 100 90 is reported as
// made for "100 80 (ni nj)" against "100 90". The dx is added only where it was compared.
[[noreturn]] void header_error(const std::string& file, const field_header& h, const wave_grid& g,
                               bool with_dx, const char* part_line) {
    std::string got = std::to_string(h.ni) + " " + std::to_string(h.nj);
    std::string want = std::to_string(g.ni) + " " + std::to_string(g.nj);
    if (with_dx) {
        got += " " + free_number(h.dx);
        want += " " + free_number(g.dx);
    }
    diag_error("Field file " + file + " is made for a grid of " + got + " (ni nj" + (with_dx ? " dx" : "") +
                   "), the wave grid is " + want,
               part_line);
}

[[noreturn]] void unreadable_header(const std::string& file, bool with_dx) {
    diag_error("Field file " + file + ", line 1: expected the header ni nj" +
               std::string(with_dx ? " dx" : ""));
}

// The rows of a reflection field. A coefficient is the ratio of the
// reflected to the incident height: one below 0 stops the run naming it; one
// above 1 takes the constant coefficient `coef` (named `coef_name`) in the
// cell lists, which a warning says once for the file, naming the first.
void reflection_rows(line_reader& in, const wave_grid& g, const char* coef_name, float coef,
                     wave_array<float>& field) {
    const std::string kind = "Field file";
    field.allocate(g.ni, g.nj, 0.0f);
    std::vector<float> row;
    int above = 0;
    std::string first_above;
    read_grid_rows(in, kind, "values", g.ni, g.nj, 1, row, [&](int j, const std::vector<float>& r) {
        for (int i = 1; i <= g.ni; ++i) {
            // Cells count from 1 and the row vector from 0, hence the shift.
            const float v = r[static_cast<std::size_t>(i - 1)];
            const auto cell = [&] {
                return "cell i = " + std::to_string(i) + " of row j = " + std::to_string(j);
            };
            // Written as a negated comparison so that a NaN, for which v >= 0 is false, stops the
            // run as well.
            if (!(v >= 0.0f))
                diag_error(
                    kind + " " + in.name() + ", line " + std::to_string(in.line_number()) +
                        ": the reflection coefficient " + free_number(v) + " (" + cell() + ") is below 0",
                    "  A reflection coefficient is the ratio of the reflected to the incident height, 0 "
                    "to 1 (a value above 1 takes the constant " +
                        std::string(coef_name) + ")");
            // The counter moves only for values above 1, because && stops early otherwise. A row
            // of 1.2, 0.5, 1.4 ends with above = 2 and the text describing 1.2.
            if (v > 1.0f && above++ == 0)
                first_above =
                    free_number(v) + " (" + cell() + ", line " + std::to_string(in.line_number()) + ")";
            // A value above 1 is stored as read; the constant is not put in its place here, so
            // code that uses the field has to expect such values.
            field(i, j) = v;
        }
    });
    // Comes after the last row has been taken, so that what follows it in the file can be judged.
    check_grid_file_end(
        in, kind, "ni = " + std::to_string(g.ni) + ", nj = " + std::to_string(g.nj) + " rows of values");
    if (above > 0)
        diag_warning(kind + " " + in.name() + ": " + std::to_string(above) +
                         " cell(s) hold a reflection coefficient above 1, the first " + first_above,
                     "  The constant coefficient " + std::string(coef_name) + " " + free_number(coef) +
                         " takes their place where they reflect");
}

// A reflection field: its file is used when the option is 2 and it exists,
// else the option falls back to a constant coefficient.
void reflection(const std::string& file, const wave_grid& g, bool coupled, bool backward, wave_options& o,
                int& opt, float& coef, wave_array<float>& field) {
    if (opt == 0) {
        coef = 0.0f;
        return;
    }
    // Any option other than 0 and 2 keeps its constant coefficient untouched and the field stays
    // empty.
    if (opt != 2) return;
    if (!exists(file)) {
        // The field file asked for is not there: the constant coefficient.
        const char* name = backward ? "iarkr" : "iark";
        wave_option_reset(o, name,
                          std::string(name) + " 2: the " + (backward ? "backward" : "forward") +
                              "-reflection field file " + file + " does not exist",
                          std::string(name) + " 1, the constant coefficient " +
                              (backward ? "arkr " : "ark ") + free_number(coef));
        // opt refers to iark or iarkr inside o, so this changes the run's options themselves and
        // later code sees the constant coefficient chosen.
        opt = 1;
        return;
    }
    if (backward) {
        wave_print({" *** BrflFile FOUND ***", "     Read backward reflection coef file", ""});
        if (coupled) diag_log_lines({" *** BrflFile FOUND ***", "     Read backward reflection coef file"});
    } else {
        wave_print_coupled({" *** FrflFile Found ***", "     Read forward reflection coef file", ""},
                           coupled);
    }
    try {
        line_reader in(file);
        const field_header h = read_header(in, true);
        if (!h.ok) unreadable_header(file, true);
        // The spacing is compared exactly: a header dx of 25.01 on a grid of 25 is refused, even
        // with matching counts.
        if (h.ni != g.ni || h.nj != g.nj || h.dx != g.dx)
            header_error(
                file, h, g, true,
                backward ? "Wrong backward reflection field file" : "Wrong forward reflection field file");
        // Goes on with the same reader, which the header read has left in front of the rows. The
        // catch below thus covers opening, header and rows alike.
        reflection_rows(in, g, backward ? "arkr" : "ark", coef, field);
    } catch (const io_error& e) {
        diag_error("Could not read the field file " + file, std::string(e.detail()));
    }
}

}  // namespace

void wave_field_files_read(const sim_files& files, const wave_grid& g, int run_mode, wave_options& o,
                           wave_field_files& f) {
    const bool coupled = run_mode == 3;
    // Drops the fields and flags of an earlier call, so a file that is no longer used leaves
    // nothing behind.
    f = wave_field_files{};
    reflection(files.fref_file, g, coupled, false, o, o.iark, o.ark, f.fref_field);
    reflection(files.bref_file, g, coupled, true, o, o.iarkr, o.arkr, f.bref_field);

    // Mud: the field is read per record while imud <= 0 and the file exists.
    f.mud_on = exists(files.mud_file);
    if (f.mud_on && o.imud <= 0) {
        wave_print_coupled({"", " *** MudFile Found ***", ""}, coupled);
        field_header h;
        try {
            // The reader lives only inside the try block, so the mud file is closed again before
            // its header is judged; h is declared outside to outlast it.
            line_reader in(files.mud_file);
            h = read_header(in, true);
        } catch (const io_error& e) {
            diag_error("Could not read the field file " + files.mud_file, std::string(e.detail()));
        }
        if (!h.ok) {
            unreadable_header(files.mud_file, true);
        } else if (h.ni != g.ni || h.nj != g.nj || h.dx != g.dx) {
            header_error(files.mud_file, h, g, true, "Wrong mud field file");
        }
    } else {
        // A mud file the option leaves unread: no mud acts, which is said.
        if (f.mud_on)
            wave_option_reset(
                o, "imud",
                "imud " + std::to_string(o.imud) + ": the mud field file " + files.mud_file + " is not read",
                "no mud (imud 0 or less reads the file)");
        // Reached without a mud file too, then with no warning. When a file exists but is unread,
        // mud_on stays true, so mud_on alone does not say that mud acts: imud must be 0 or less as
        // well.
        o.imud = 1;
    }

    // Friction: the field is read per record; only its counts must match.
    if (o.ibf != 0) {
        // With ibf 0 the file is not even looked for and fric_on keeps the false set by the reset
        // above.
        f.fric_on = exists(files.fric_file);
        if (f.fric_on) {
            wave_print({"", " *** FricFile FOUND ***", "     Read friction coef file", ""});
            try {
                line_reader in(files.fric_file);
                const field_header h = read_header(in, false);
                if (!h.ok) unreadable_header(files.fric_file, false);
                // No dx is read from this header, so a friction file made for another spacing
                // passes if its counts agree.
                if (h.ni != g.ni || h.nj != g.nj)
                    header_error(files.fric_file, h, g, false, "Wrong friction field file");
            } catch (const io_error& e) {
                diag_error("Could not read the field file " + files.fric_file, std::string(e.detail()));
            }
        }
    }
}

}  // namespace qel
