// A gridded wind file changed while the run reads it, and the interpolation
// caches that runs of other card files in one folder share.
//
// A run reads its wind file through at its set-up and then again record by
// record as it goes: a file written again or cut in place meanwhile ends the
// run, naming it, rather than giving the run the records of two files (or
// the end of a file it never judged) with exit status 0; a file renamed
// over the name leaves the run with the file it opened. The run continued
// from the hot start it left, once the file is put back, writes the files of
// the run that was not disturbed. The change is made at a chosen line of the
// log (the probe tests/tools/kill_at_write.c), never after a chosen delay.
//
// A cache that only saves later runs some work (Intpcoef_wndfl.bin beside the
// card file, Intpcoef_flwav.bin) is shared by every card file of the folder:
// a run that finds another run going writing it keeps its coefficients in
// memory and runs as it runs alone.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "claims_fixture.hpp"

namespace qel::runtest {

namespace {

namespace fs = std::filesystem;

// A single wind and pressure file on a wind grid of 30 x 40 points over the
// basin, 14 records 0.25 h apart: winds of `base` m/s and more towards the
// east, turning, over a slow pressure wave.
std::string wind_file(double base) {
    std::ostringstream f;
    f.precision(6);
    for (int r = 0; r < 14; ++r)
        for (int i = 0; i < 30; ++i)
            for (int j = 0; j < 40; ++j)
                f << base + 0.7 * r + 0.03 * j << ' ' << 4.0 * std::sin(0.6 * r) - 0.1 * i << ' '
                  << 101325.0 + 6.0 * r * (j - i) << '\n';
    return f.str();
}

const std::string wind_cards =
    "WIND_PRESSURE_SINGLE_FILE met.txt\nWIND_PRESSURE_GRID_PARAM 30 40 600 -100 25 30\n"
    "WIND_PRESSURE_TIME_INCREMENT 0.25 hrs\n";

class WindFileChanged : public claims_fixture {
protected:
    WindFileChanged() : claims_fixture("qel_wind_changed_") {}

    // The basin example, 3 h with the wind of met.txt, a hot start every
    // 0.5 h into hs.h5, levels and velocities every 0.25 h; a copy of it in
    // alone/, run there undisturbed.
    void lay_out_and_run_alone() {
        copy_example("basin", "basin.qecards",
                     {{"DURATION_RUN 6.0 hrs", "DURATION_RUN 3.0 hrs"},
                      {"TIME_LIST_1 1 0.0 6.0 0.5", "TIME_LIST_1 1 0.0 3.0 0.25"},
                      {"END_PARAMETERS",
                       wind_cards + "HOT_START_FILE hs.h5\nHOT_START_INTERVAL 0.5 hrs\nEND_PARAMETERS"}});
        write("met.txt", wind_file(8.0));
        write("other.txt", wind_file(-8.0));
        ASSERT_EQ(run_alone({"basin.qecards", "basin.cart", "met.txt"}, "basin.qecards"), 0);
    }

    std::string text(const std::string& name) const { return testfiles::file_text(dir_ / name); }

    int run_in(const std::string& sub, const std::string& args, const std::string& env = "") {
        const std::string cmd = "cd '" + (dir_ / sub).string() + "' && env " + env + " timeout 120 '" +
                                QEL_EXE + "' " + args + " </dev/null >stdout.txt 2>stderr.txt";
        const int st = std::system(cmd.c_str());
        return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    }

    // The levels' and velocities' files against those of the run alone
    // (h5diff: every value exactly); empty when they are the same.
    std::string differences() const {
        std::string out;
        for (const char* f : {"basin_wse.h5", "basin_vel.h5"}) {
            int code = 0;
            const std::string d = testfiles::run_command("h5diff '" + (dir_ / "alone" / f).string() + "' '" +
                                                             (dir_ / f).string() + "' 2>&1 | head -5",
                                                         code);
            if (!d.empty() || code != 0) out += std::string(f) + ": " + d;
        }
        return out;
    }
};

}  // namespace

// At the line of the log that writes the hot start of 1 h, the wind file is
// cut in place, written again in place with other winds, or replaced by a
// file renamed over it. A file changed in place ends the run at its next
// record, exit 1, naming the file; the run continued from its last hot
// start, with the file put back, writes the levels and velocities of the
// run alone. A file renamed over it leaves the run with the file it opened:
// exit 0 and the files of the run alone.
TEST_F(WindFileChanged, AWindFileChangedInPlaceStopsTheRunAndItsContinuationIsTheWholeRun) {
    struct change {
        const char* name;
        const char* command;
        bool stops;
        const char* now;  // what the file holds when the run stops
    };
    const std::vector<change> rows{
        {"cut in place", "head -c 100000 met.txt >cut.txt && cat cut.txt >met.txt", true, "100000"},
        {"written again in place", "cat other.txt >met.txt", true, ""},
        {"renamed over", "cp other.txt new.txt && mv new.txt met.txt", false, ""},
    };
    lay_out_and_run_alone();
    const std::string size = std::to_string(fs::file_size(dir_ / "met.txt"));
    for (const change& r : rows) {
        SCOPED_TRACE(r.name);
        for (const char* f : {"hs.h5", "ic.h5", "basin_wse.h5", "basin_vel.h5"}) fs::remove(dir_ / f);
        copy_example("basin", "basin.qecards",
                     {{"DURATION_RUN 6.0 hrs", "DURATION_RUN 3.0 hrs"},
                      {"TIME_LIST_1 1 0.0 6.0 0.5", "TIME_LIST_1 1 0.0 3.0 0.25"},
                      {"END_PARAMETERS",
                       wind_cards + "HOT_START_FILE hs.h5\nHOT_START_INTERVAL 0.5 hrs\nEND_PARAMETERS"}});
        write("met.txt", wind_file(8.0));
        const int code = run_in("", "basin.qecards",
                                "LD_PRELOAD='" + std::string(QEL_KILL_PROBE) +
                                    "' QEL_KILL_FILE=QEL_DIAG.txt QEL_KILL_TEXT='Writing Hotstart File at: 1.0' "
                                    "QEL_KILL_AT=1 QEL_KILL_COMMAND='" + r.command + "'");
        if (!r.stops) {
            EXPECT_EQ(code, 0);
            EXPECT_EQ(differences(), "");
            continue;
        }
        ASSERT_EQ(code, 1);
        const std::string said = text("stdout.txt");
        EXPECT_NE(said.find("ERROR: The meteorological file changed while the run read it: met.txt\n"
                            "  It held " + size + " bytes when the run opened it at its set-up, and holds " +
                            (*r.now ? std::string(r.now) : std::to_string(fs::file_size(dir_ / "met.txt"))) +
                            " now, written since\n"),
                  std::string::npos)
            << said.substr(said.size() > 2000 ? said.size() - 2000 : 0);
        // the wind file put back; continued from the hot start of 1 h
        write("met.txt", wind_file(8.0));
        fs::copy_file(dir_ / "hs.h5", dir_ / "ic.h5");
        std::string cards = text("basin.qecards");
        cards.insert(cards.find("END_PARAMETERS"), "INITIAL_CONDITION_FILE ic.h5\n");
        write("basin.qecards", cards);
        ASSERT_EQ(run_in("", "basin.qecards"), 0);
        EXPECT_EQ(differences(), "");
    }
}

// The wind interpolation cache (Intpcoef_wndfl.bin, beside the card file) is
// held by another run going in the folder, a run of another card file with
// the same wind grid or another: the run keeps its coefficients in memory,
// says it does not save them, exits 0 and writes what it writes alone.
TEST_F(WindFileChanged, AWindCacheAnotherRunWritesLeavesTheRunAsItRunsAlone) {
    lay_out_and_run_alone();
    ASSERT_TRUE(fs::exists(dir_ / "alone" / "Intpcoef_wndfl.bin"));
    hold("Intpcoef_wndfl.bin");
    ASSERT_EQ(run_in("", "basin.qecards"), 0) << text("stdout.txt");
    EXPECT_NE(text("stdout.txt")
                  .find(" Not saving wind-to-flow interpolation coefficients: Intpcoef_wndfl.bin is in use by "
                        "another run\n"),
              std::string::npos);
    EXPECT_FALSE(fs::exists(dir_ / "Intpcoef_wndfl.bin"));
    EXPECT_EQ(differences(), "");
}

// The same for the flow-to-wave cache of a coupled run (Intpcoef_flwav.bin,
// beside the card file): held by another run going, the run keeps the
// coefficients in memory and writes the levels, velocities and waves of the
// run alone.
TEST_F(WindFileChanged, ACouplingCacheAnotherRunWritesLeavesTheRunAsItRunsAlone) {
    copy_example("plane-beach", "plane_beach.qecards",
                 {{"DURATION_RUN 3.0 hrs", "DURATION_RUN 0.3 hrs"},
                  {"STEERING_INTERVAL 0.5 hrs", "STEERING_INTERVAL 0.1 hrs"},
                  {"TIME_LIST_1 1 0.0 3.0 0.5", "TIME_LIST_1 1 0.0 0.3 0.1"}});
    fs::create_directories(dir_ / "alone");
    for (const auto& e : fs::directory_iterator(dir_))
        if (e.path().filename() != "alone") fs::copy(e.path(), dir_ / "alone" / e.path().filename(),
                                                    fs::copy_options::recursive);
    ASSERT_EQ(run_in("alone", "plane_beach.qecards"), 0);
    ASSERT_TRUE(fs::exists(dir_ / "alone" / "Intpcoef_flwav.bin"));
    hold("Intpcoef_flwav.bin");
    ASSERT_EQ(run_in("", "plane_beach.qecards"), 0) << text("stdout.txt");
    EXPECT_NE(text("stdout.txt")
                  .find("Not saving flow-to-wave interpolation coefficients: Intpcoef_flwav.bin is in use by "
                        "another run\n"),
              std::string::npos);
    EXPECT_FALSE(fs::exists(dir_ / "Intpcoef_flwav.bin"));
    for (const char* f : {"plane_beach_wse.h5", "plane_beach_vel.h5", "plane_beach_wave.h5",
                          "waves/plane_beach_waves_out.h5"}) {
        int code = 0;
        const std::string d = testfiles::run_command(
            "h5diff '" + (dir_ / "alone" / f).string() + "' '" + (dir_ / f).string() + "' 2>&1 | head -5", code);
        EXPECT_EQ(d, "") << f;
        EXPECT_EQ(code, 0) << f;
    }
}

}  // namespace qel::runtest
