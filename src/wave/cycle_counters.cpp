/*
 * Opens the wind, second-spectrum and nested-spectrum inputs of a wave run and works out from
 * small counter files how many earlier cycles it follows. The counts are kept in wm.cycles. Wind
 * takes two steps: wave_wind_input opens the files and notes a bad header and the writes due, then
 * wave_wind_checks, which needs the options, reports and writes. Only the second spectrum is moved
 * forward here; the wind and nested counts are just stored and warned about. counter_write
 * replaces a counter file with the count plus one.
 */
#include "wave/cycle_counters.hpp"

#include <cctype>
#include <filesystem>
#include <fstream>

#include "control/free_reader.hpp"
#include "control/io_error.hpp"
#include "control/messages.hpp"
#include "control/temp_names.hpp"
#include "wave/wave_console.hpp"
#include "wave/wave_model.hpp"
#include "wave/wave_options.hpp"

namespace qel {

namespace {

// A path that cannot be examined counts as absent, since the error_code form returns false instead
// of throwing; a folder of that name is refused too.
bool file_exists(const std::string& name) {
    std::error_code ec;
    return std::filesystem::is_regular_file(name, ec);
}

// The name's stem: up to the first two adjacent blanks, without its
// four-character extension, with '/' taken as '\'.
std::string sim_stem(const std::string& sim_name) {
    // With "run\1swsteer.sim  x" the blanks are found at 16, so the first 12 characters,
    // "run\1swsteer", make the stem.
    std::size_t end = sim_name.find("  ");
    if (end == std::string::npos) end = sim_name.size();
    // The last four characters go whatever they are; the test keeps the unsigned subtraction from
    // wrapping on a shorter name, which gives an empty stem.
    std::string s = sim_name.substr(0, end >= 4 ? end - 4 : 0);
    for (char& c : s)
        if (c == '/') c = '\\';
    return s;
}

bool stem_ends(const std::string& sim_name, const std::string& tail) {
    return sim_stem(sim_name).ends_with(tail);
}

}  // namespace

bool sim_first_cycle(const std::string& sim_name) {
    // The leading '\' makes the 1 the whole number: "run\11swsteer.sim" is not a first cycle, nor
    // is a bare "1swsteer.sim" without a folder part.
    return stem_ends(sim_name, "\\1swsteer");
}
bool sim_second_cycle(const std::string& sim_name) {
    return stem_ends(sim_name, "\\2swsteer");
}
bool sim_steering(const std::string& sim_name) {
    return stem_ends(sim_name, "swsteer");
}

int sim_steering_cycle(const std::string& sim_name) {
    if (!sim_steering(sim_name)) return 0;
    const std::string s = sim_stem(sim_name);
    // Cannot wrap below zero, because sim_steering has just found these seven characters at the
    // stem's end.
    const std::size_t end = s.size() - 7;  // just before "swsteer"
    std::size_t start = end;
    // The number after the last '\', looked for at most seven characters back.
    while (start > 0 && end - start < 7 && s[start - 1] != '\\') --start;
    int n = 0;
    for (std::size_t k = start; k < end; ++k) {
        // One character that is no digit voids the number: "c\12swsteer.sim" gives 12,
        // "c\run3swsteer.sim" gives 0. Seven digits at most also keep n within an int.
        if (!std::isdigit(static_cast<unsigned char>(s[k]))) return 0;
        n = n * 10 + (s[k] - '0');
    }
    return n;
}

int counter_read(const std::string& file) {
    try {
        line_reader in(file);
        free_reader r(in);
        int n = 0;
        if (r.read(n) != read_status::ok)
            diag_error("The steering-cycle counter file " + file + " holds no cycle number: " + r.describe());
        return n;
    } catch (const io_error& e) {
        diag_error("Could not read the steering-cycle counter file " + file, std::string(e.detail()));
    }
}

void counter_write(const std::string& file, int count) {
    const std::string tmp = temp_file_made(file);
    temp_file_held held(tmp);
    {
        std::ofstream out(temp_file_path(tmp), std::ios::trunc);
        // The stored number is the count the next run will read: a run that starts with 0 leaves
        // 1, so its successor passes over one cycle.
        out << ' ' << count + 1 << '\n';
        // Closing before the test matters: buffered text may reach the disk only now, and a
        // failure then still shows in the stream state.
        out.close();
        if (!out) diag_error("Could not write the steering-cycle counter file " + tmp);
    }
    std::error_code ec;
    std::filesystem::rename(tmp, file, ec);
    if (ec) diag_error("Could not replace the steering-cycle counter file " + file, ec.message());
    // Let go only after the rename, when the temporary name no longer stands for a file of ours;
    // every earlier exit leaves the guard in charge of it.
    held.release();
    wave_print({"", " *** Please check Cycle Number ***", wave_line("     You are in Cycle", count + 1),
                "     Check Cycle Number is correct not!!", " *** Modify " + file + " for correct cycle?",
                ""});
}

namespace {

// A count that makes this run pass over records, with how a series starts
// again.
void counter_warning(const std::string& what, const std::string& counter) {
    diag_warning(what, "  A run continues the series of the run before it in this folder; delete " + counter,
                 "  (or name the simulation file ...\\1swsteer.sim) to start again from the first record");
}

// Opens a wind file on the wind unit; true when its first line holds two
// integers. Otherwise the file and its first line are kept for the check
// after the options.
bool open_wind(std::optional<line_reader>& in, const std::string& name, wave_cycles& c) {
    try {
        // Replaces a reader opened before, so the wind file named by the simulation wins over
        // wind.dat. Clearing the two strings next drops a complaint about the file it replaced.
        in.emplace(name);
        c.wind_bad_file.clear();
        c.wind_bad_line.clear();
        int a = 0, b = 0;
        if (in->next()) {
            free_reader r(in->line());
            if (r.read(a, b) == read_status::ok) return true;
        }
        c.wind_bad_file = name;
        c.wind_bad_line = in->line_number() > 0 ? in->line() : std::string("(the file is empty)");
        return false;
    } catch (const io_error& e) {
        diag_error("Could not read the wind file " + name, std::string(e.detail()));
    }
}

}  // namespace

void wave_wind_input(wave_model& wm, int run_mode) {
    wave_cycles& c = wm.cycles;
    c.wind_on = false;
    if (file_exists("wind.dat")) {
        wave_print({" *** wind FILE FOUND ***", "      Read wind.dat", ""});
        if (run_mode == 3) diag_log_lines({" *** wind FILE FOUND ***", "     Read wind file", ""});
        if (open_wind(wm.wind_in, "wind.dat", c)) c.wind_on = true;
    }
    const bool named = file_exists(wm.files.wind_file);
    if (named) {
        wave_print_coupled({" *** wind FILE FOUND ***", "     Read wind file", ""}, run_mode == 3);
        if (open_wind(wm.wind_in, wm.files.wind_file, c)) c.wind_on = true;
    }
    c.wind_cycle = 0;
    // A coupled run takes one wind record per wave run, by its steering
    // times: a count left by another run in this folder does not move it on,
    // and it writes none.
    if (run_mode == 3) return;
    // This counter is moved on if it exists, even when no wind file was found. With wind.dat alone
    // it is not created; a named wind file creates it through the second increment below.
    if (file_exists("wind1.dat")) {
        c.wind_cycle = counter_read("wind1.dat");
        if (sim_first_cycle(wm.sim_name)) {
            wave_print({"*** Wind Steering No.1 Cycle ***"});
            c.wind_cycle = 0;
        }
        ++c.wind_writes;
    }
    if (named) ++c.wind_writes;
}

void wave_wind_checks(wave_model& wm) {
    const wave_options& o = wm.opts;
    const wave_cycles& c = wm.cycles;
    const bool read = wm.wind_in && o.iprp != 1 && o.iwnd != 1;
    // Stops before the loop below, so a run refused for its wind header leaves wind1.dat as it was
    // and can be repeated with the same count.
    if (read && !c.wind_bad_file.empty())
        diag_error("Wind file " + c.wind_bad_file + ", line 1: expected the header ni nj (two integers)",
                   "  Line 1: " + c.wind_bad_line,
                   "  A wind file holds the line ni nj, then per record an index line and nj rows of ni "
                   "pairs U V");
    // Up to two writes can be due, one for an existing counter and one for a named wind file. They
    // do not add up: with a count of 3 both store 4.
    for (int n = 1; n <= c.wind_writes; ++n) counter_write("wind1.dat", c.wind_cycle);
    if (!wm.wind_in) return;
    const std::string name = wm.wind_in->name();
    if (!read) {
        if (o.iprp == 1)
            wave_option_reset(o, "iprp", "iprp 1: the wind file " + name + " is not read",
                              "the incident spectra alone (iprp 0 or 2, with iwnd 0, read the file)");
        else
            wave_option_reset(o, "iwnd", "iwnd 1: the wind file " + name + " is not read",
                              "the records' wind alone (iwnd 0 reads the file)");
        return;
    }
    if (c.wind_cycle > 0)
        counter_warning("The steering-cycle counter file wind1.dat held " + std::to_string(c.wind_cycle) +
                            ": each record of this run passes over " + std::to_string(c.wind_cycle) +
                            " record(s) of the wind file " + name + " before its own",
                        "wind1.dat");
}

void spec2_rewind(wave_model& wm) {
    try {
        wm.spec2_in->rewind();
    } catch (const io_error& e) {
        diag_error("Could not rewind the second spectrum file " + wm.spec2_in->name(),
                   std::string(e.detail()));
    }
    // Rewinding goes back before the header, so it has to be read again to bring the reader to the
    // first record.
    spectrum_read_spec2_header(*wm.spec2_in, wm.spc, false);
}

void wave_spec2_input(wave_model& wm, int run_mode) {
    wave_spectrum_in& s = wm.spc;
    wave_cycles& c = wm.cycles;
    const std::string& name = wm.files.spec2_file;
    s.spec2_used = false;
    if (wm.opts.iview >= 2 && file_exists(name)) {
        wave_print({" *** 2nd Wave FILE FOUND ***", "     Read 2nd wave file", " "});
        s.spec2_used = true;
        try {
            wm.spec2_in.emplace(name);
        } catch (const io_error& e) {
            diag_error("Could not open the second spectrum file " + name, std::string(e.detail()));
        }
        s.nspec_spec2 = 1;
        spectrum_read_spec2_header(*wm.spec2_in, s, true);
    }

    c.wave_cycle = 0;
    if (run_mode != 3 && file_exists("wave1.dat")) {
        c.wave_cycle = counter_read("wave1.dat");
        if (sim_first_cycle(wm.sim_name)) {
            wave_print({"*** 2nd Wave Steering No.1 Cycle ***"});
            c.wave_cycle = 0;
        }
    }
    if (!s.spec2_used) return;
    // The name overrules wave1.dat here: a stored count of 5 becomes 1.
    if (sim_second_cycle(wm.sim_name)) c.wave_cycle = 1;
    // Without a steering name no block is passed over and wave1.dat is not written, though
    // wave_cycle keeps the count read.
    if (!sim_steering(wm.sim_name)) return;

    line_reader& in = *wm.spec2_in;
    const int nf = s.spec2_nf, nd = s.spec2_nd;
    if (c.wave_cycle > 0)
        counter_warning(
            (sim_second_cycle(wm.sim_name)
                 ? "The simulation file's name (...2swsteer) sets the count 1"
                 : "The steering-cycle counter file wave1.dat held " + std::to_string(c.wave_cycle)) +
                ": this run passes over " + std::to_string(c.wave_cycle) + " block(s) of " +
                std::to_string(s.nspec_spec2) + " record(s) of the second spectrum file " + name,
            "wave1.dat");
    // One cycle is a block of nspec_spec2 records, so a count of 2 with 3 records per block passes
    // over 6.
    for (int cyc = 1; cyc <= c.wave_cycle; ++cyc) {
        if (!spectrum_skip_nested(in, s.nspec_spec2, nf, nd)) {
            // Fewer records than the count: the series starts again.
            diag_warning("The second spectrum file " + name + " ends before cycle " + std::to_string(cyc) +
                             " of " + std::to_string(c.wave_cycle) + " counted in wave1.dat",
                         "the file is read again from its first record");
            spec2_rewind(wm);
            c.wave_cycle = 0;
            break;
        }
    }
    // A file at its end starts again; otherwise its next record is the run's.
    std::array<double, 8> h{};
    // A trial read: the header line is put back so that the run's own read finds it. If a count of
    // 4 uses up exactly four blocks, the loop succeeds but this read fails, and the file starts
    // over.
    if (spectrum_header_line(in, h)) {
        in.backspace();
    } else {
        spec2_rewind(wm);
        c.wave_cycle = 0;
    }
    // Written after the resets above, so a series that started again stores 1, not the old count
    // plus one.
    counter_write("wave1.dat", c.wave_cycle);
}

void wave_nest_input(wave_model& wm, int run_mode) {
    wave_spectrum_in& s = wm.spc;
    wave_cycles& c = wm.cycles;
    s.nest_file_used = file_exists("nest.dat");
    if (s.nest_file_used) {
        try {
            wm.spec_in.emplace("nest.dat");
        } catch (const io_error& e) {
            diag_error("Could not open the nested spectrum file nest.dat", std::string(e.detail()));
        }
        wave_print({"", " *** nest.dat FILE FOUND ***", "     Read new nested spectral input file", ""});
    }
    c.nest_cycle = 0;
    // A coupled run takes its records by its steering times, whatever count
    // an earlier run left, and leaves none.
    if (run_mode == 3) return;
    if (file_exists("nest1.dat")) {
        c.nest_cycle = counter_read("nest1.dat");
        if (sim_first_cycle(wm.sim_name)) {
            wave_print({"*** Start Steering No.1 Cycle ***"});
            c.nest_cycle = 0;
        }
    }
    // No record is passed over here; nest_cycle only carries the count. The test is on the open
    // reader, not on nest.dat, and a first-cycle name has already set the count to 0 and so
    // silences it.
    if (c.nest_cycle > 0 && wm.opts.ibnd >= 1 && wm.spec_in)
        counter_warning("The steering-cycle counter file nest1.dat held " + std::to_string(c.nest_cycle) +
                            ": this run passes over the first " + std::to_string(c.nest_cycle) +
                            " record(s) of the nested spectrum file " + wm.spec_in->name(),
                        "nest1.dat");
    // Depends on nest.dat alone: the counter moves on even when ibnd is 0 and the warning above is
    // skipped.
    if (s.nest_file_used) counter_write("nest1.dat", c.nest_cycle);
}

}  // namespace qel
