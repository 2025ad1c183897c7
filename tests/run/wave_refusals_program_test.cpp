// The wave model's files in the guard of a run, coupled or wave-only: every
// name the run writes (the log, the flow's outputs and hot start, the wave
// model's outputs) is checked against every input (the wave model's depth,
// options, spectrum and structure files too) and every other output before
// anything is written. A refused run ends with status 1, names both files,
// and leaves every file as it was.
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "program_fixture.hpp"

namespace qel::runtest {

namespace {

struct wave_refusal {
    std::string name;
    std::string example;  // folder under examples/
    std::string args;     // the command line
    std::function<void(const fs::path&)> edit;
    int status;
    std::vector<std::string> lines;  // whole lines the console shows
};

void put(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
}

void append(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary | std::ios::app) << text;
}

// `from` replaced by `to` (once) in the file.
void replace(const fs::path& file, const std::string& from, const std::string& to) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    in.close();
    std::string text = s.str();
    const auto at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
    put(file, text);
}

// A card before END_PARAMETERS of the plane-beach card file.
std::function<void(const fs::path&)> beach_card(const std::string& card) {
    return [card](const fs::path& d) {
        replace(d / "plane_beach.qecards", "END_PARAMETERS", card + "\nEND_PARAMETERS");
    };
}

class WaveRefusals : public program_fixture {
protected:
    WaveRefusals() : program_fixture("qel_wave_refusal_") {}

    // Every regular file under the folder, with its content.
    std::map<std::string, std::string> snapshot() const { return files_in(dir_, true); }
};

}  // namespace

TEST_F(WaveRefusals, EveryNameWrittenIsCheckedBeforeAnythingIsWrittenAndNoInputChanges) {
    const std::string log_hint =
        "  A wave-only run writes its log QEL_DIAG.txt beside its simulation file: give that input another "
        "name";
    // The wave-only example with one of its inputs named QEL_DIAG.txt, the
    // name of its log.
    const auto input_is_log = [](const std::string& file) {
        return [file](const fs::path& d) {
            fs::rename(d / file, d / "QEL_DIAG.txt");
            replace(d / "beach.sim", file, "QEL_DIAG.txt");
        };
    };
    const std::vector<wave_refusal> rows = {
        {"log_on_the_wave_depth_file",
         "plane-beach",
         "plane_beach.qecards",
         beach_card("DIAGNOSTIC_FILE waves/plane_beach.dep"),
         1,
         {"ERROR: The diagnostic file would overwrite an input of the run: waves/plane_beach.dep",
          "  It is the wave DEP input of waves/plane_beach.sim: waves/plane_beach.dep",
          "  Card: DIAGNOSTIC_FILE waves/plane_beach.dep"}},
        {"log_on_the_wave_options_file",
         "plane-beach",
         "plane_beach.qecards",
         beach_card("DIAGNOSTIC_FILE waves/plane_beach.opt"),
         1,
         {"  It is the wave OPTS input of waves/plane_beach.sim: waves/plane_beach.opt"}},
        {"log_on_the_wave_structure_file",
         "plane-beach",
         "plane_beach.qecards",
         [](const fs::path& d) {
             put(d / "waves/pb.struc", "1\n3 3 1 0.5\n");
             replace(d / "waves/plane_beach.sim", "KOLF", "STRUC pb.struc\nKOLF");
             beach_card("DIAGNOSTIC_FILE waves/pb.struc")(d);
         },
         1,
         {"  It is the wave STRUC input of waves/plane_beach.sim: waves/pb.struc"}},
        {"default_log_is_the_wave_depth_file_of_a_coupled_run",
         "plane-beach",
         "plane_beach.qecards",
         [](const fs::path& d) {
             // the wave files beside the card file, the depth file named QEL_DIAG.txt
             for (const char* f : {"plane_beach.sim", "plane_beach.opt", "plane_beach.spc"})
                 fs::rename(d / "waves" / f, d / f);
             fs::rename(d / "waves/plane_beach.dep", d / "QEL_DIAG.txt");
             replace(d / "plane_beach.sim", "plane_beach.dep", "QEL_DIAG.txt");
             replace(d / "plane_beach.qecards", "waves/plane_beach.sim", "plane_beach.sim");
         },
         1,
         {"ERROR: The diagnostic file is an input of the run: QEL_DIAG.txt",
          "  It is also the wave DEP input of plane_beach.sim: QEL_DIAG.txt",
          "  Name another log on the DIAGNOSTIC_FILE card, or give that input another name"}},
        {"hot_start_on_the_wave_model_data_file",
         "plane-beach",
         "plane_beach.qecards",
         beach_card("HOT_START_FILE waves/plane_beach_waves_out.h5\nHOT_START_TIME 1.0"),
         1,
         {"ERROR: The hot start file of the HOT_START_FILE card would overwrite another output of the run: "
          "waves/plane_beach_waves_out.h5",
          "  It is also the wave KOLF output of waves/plane_beach.sim: waves/plane_beach_waves_out.h5"}},
        {"wave_and_breaking_outputs_on_one_name",
         "plane-beach",
         "plane_beach.qecards",
         [](const fs::path& d) { append(d / "waves/plane_beach.sim", "WAVE  pb.out\nBREAK pb.out\n"); },
         1,
         {"ERROR: The wave BREAK output of waves/plane_beach.sim would overwrite another output of the run: "
          "waves/pb.out",
          "  It is also the wave WAVE output of waves/plane_beach.sim: waves/pb.out"}},
        // wave-only: the log is beside the simulation file, and there is no
        // DIAGNOSTIC_FILE card to name another
        {"wave_only_depth_file_is_the_log",
         "wave-beach",
         "beach.sim",
         input_is_log("beach.dep"),
         1,
         {"ERROR: The diagnostic file is an input of the run: QEL_DIAG.txt",
          "  It is also the wave DEP input of beach.sim: QEL_DIAG.txt", log_hint}},
        {"wave_only_options_file_is_the_log",
         "wave-beach",
         "beach.sim",
         input_is_log("beach.opt"),
         1,
         {"  It is also the wave OPTS input of beach.sim: QEL_DIAG.txt", log_hint}},
        {"wave_only_spectrum_file_is_the_log",
         "wave-beach",
         "beach.sim",
         input_is_log("beach.spc"),
         1,
         {"  It is also the wave SPEC input of beach.sim: QEL_DIAG.txt", log_hint}},
        {"wave_only_structure_file_is_the_log",
         "wave-beach",
         "beach.sim",
         [](const fs::path& d) {
             put(d / "QEL_DIAG.txt", "1\n3 3 1 0.5\n");
             append(d / "beach.sim", "STRUC QEL_DIAG.txt\n");
         },
         1,
         {"  It is also the wave STRUC input of beach.sim: QEL_DIAG.txt", log_hint}},
        {"wave_only_wave_output_on_the_options_override",
         "wave-beach",
         "beach.sim",
         [](const fs::path& d) {
             put(d / "std.dat", "0 0 0 0 0 0 0\n");
             append(d / "beach.sim", "WAVE  std.dat\n");
         },
         1,
         {"ERROR: The wave WAVE output of beach.sim would overwrite an input of the run: std.dat",
          "  It is the wave option override file std.dat of the working folder: std.dat"}},
        {"wave_only_wave_output_on_the_log",
         "wave-beach",
         "beach.sim",
         [](const fs::path& d) { append(d / "beach.sim", "WAVE  QEL_DIAG.txt\n"); },
         1,
         {"ERROR: The diagnostic file would overwrite another output of the run: QEL_DIAG.txt",
          "  It is also the wave WAVE output of beach.sim: QEL_DIAG.txt"}},
    };
    for (const wave_refusal& r : rows) {
        clear();
        copy_example(r.example, r.args, {});
        r.edit(dir_);
        const auto before = snapshot();
        EXPECT_EQ(run(r.args, 60), r.status) << r.name;
        for (const std::string& l : r.lines) EXPECT_TRUE(has_line("stdout.txt", l)) << r.name << ": " << l;
        const auto after = snapshot();
        for (const auto& [name, text] : before) {
            ASSERT_TRUE(after.count(name)) << r.name << ": " << name << " was removed";
            EXPECT_TRUE(after.at(name) == text) << r.name << ": " << name << " changed";
        }
        // nothing is left beside the input in its stead
        for (const auto& [name, text] : after)
            EXPECT_EQ(name.find(".QEL_DIAG.txt"), std::string::npos) << r.name << ": " << name;
    }
}

TEST_F(WaveRefusals, AMegabyteLineIsNotEchoedWhole) {
    copy_example("wave-beach", "beach.sim", {});
    append(dir_ / "beach.sim", "!" + std::string(1000000, 'x') + "\n");
    ASSERT_EQ(run("beach.sim", 60), 0);
    // the warning shows the line's beginning and how long it is
    const std::string begins = "WARNING: Simulation file beach.sim, line 5: keyword !xxxxxxxxxx";
    const std::string ends = " characters in all)";
    long shown = 0;
    for (const std::string& l : lines("stdout.txt"))
        if (l.starts_with(begins) && l.ends_with(ends)) ++shown;
    EXPECT_EQ(shown, 1);
    for (const std::string file : {"stdout.txt", "QEL_DIAG.txt"})
        for (const std::string& l : lines(file)) EXPECT_LT(l.size(), 2000u) << file;
}

}  // namespace qel::runtest
