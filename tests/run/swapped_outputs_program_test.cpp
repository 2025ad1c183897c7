// End-to-end: an output the run opens again after it has begun writing it
// (a text file each record is appended to, a model-data file opened for
// each record) whose place another user takes between two records, with a
// link to a file of the run's user or with another file (a hard link to
// it), in a folder every user may write. The run stops with exit status 1,
// says which file is no longer its own and what is there now, and writes
// nothing through it: the other file keeps its bytes and its mode. The swap
// is made by the probe tests/tools/kill_at_write.c just before a chosen
// write to the file, never after a delay.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "program_fixture.hpp"

namespace {

namespace fs = std::filesystem;

class SwappedOutputs : public qel::runtest::program_fixture {
protected:
    SwappedOutputs() : program_fixture("qel_swapped_outputs_") {}

    // The basin for 1 h with its level and velocity every 0.05 h in
    // model-data and ASCII files, and two observation cells every 120 s.
    void lay_out() {
        clear();
        copy_example("basin", "basin.qecards",
                     {{"DURATION_RUN 6.0 hrs", "DURATION_RUN 1.0 hrs"},
                      {"TIME_LIST_1 1 0.0 6.0 0.5", "TIME_LIST_1 1 0.0 1.0 0.05"},
                      {"END_PARAMETERS",
                       "GLOBAL_SUPER_FILES ON\nTIME_SERIES_INCREMENT 120 sec\n"
                       "ELEV_OBS_CELLS_BEGIN\n1\n2\nELEV_OBS_CELLS_END\nEND_PARAMETERS"}});
        fs::permissions(dir_, fs::perms::all);
    }

    // qel in the scratch folder under the probe, which swaps `file` at its
    // `at`-th write for a link (`kind` "link", made by user 65534 when the
    // test runs as root) or a hard link (`kind` "hard") to `to`.
    int run_swapped(const std::string& file, long at, const std::string& kind, const fs::path& to) {
        const std::string cmd = "cd '" + dir_.string() + "' && LD_PRELOAD='" + QEL_KILL_PROBE +
                                "' QEL_SWAP_FILE='" + file + "' QEL_SWAP_AT=" + std::to_string(at) +
                                " QEL_SWAP_KIND=" + kind + " QEL_SWAP_TO='" + to.string() +
                                "' QEL_SWAP_UID=65534 timeout 120 '" + QEL_EXE +
                                "' basin.qecards </dev/null >stdout.txt 2>stderr.txt";
        const int st = std::system(cmd.c_str());
        return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    }

    static std::vector<std::string> lines_from(const fs::path& file, const std::string& first) {
        std::vector<std::string> all = qel::testfiles::text_lines(file), out;
        for (std::size_t k = 0; k < all.size(); ++k)
            if (all[k] == first) return {all.begin() + static_cast<long>(k), all.end()};
        return out;
    }
};

TEST_F(SwappedOutputs, AnOutputSwappedBetweenTwoRecordsStopsTheRunAndWritesNothingThroughIt) {
    // the files of the run's user that the swaps lead to, outside the folder
    const fs::path safe = dir_.parent_path() / (dir_.filename().string() + "_safe");
    fs::remove_all(safe);
    fs::create_directories(safe);
    const fs::path notes = safe / "notes.txt", other = safe / "other_wse.h5";
    std::ofstream(notes) << "notes of the run's user\n";
    ::chmod(notes.c_str(), 0640);
    // a model-data file of another run, made by a run of the basin
    lay_out();
    ASSERT_EQ(run("basin.qecards"), 0);
    fs::copy_file(dir_ / "basin_wse.h5", other, fs::copy_options::overwrite_existing);
    ::chmod(other.c_str(), 0600);
    const std::string owner = std::to_string(::geteuid());

    struct swap_case {
        std::string name;
        std::string file;  // swapped at its `at`-th write
        long at;
        std::string kind;
        fs::path to;
        std::string now;  // what the error says is there now
    };
    const std::string link_by = ::geteuid() == 0 ? "65534" : owner;
    const std::vector<swap_case> rows{
        {"an observation-cell file, for a link", "basin_eta.txt", 10, "link", notes,
         "a link to " + notes.string() + " that user " + link_by + " made was put in its place"},
        {"an ASCII dataset, for another file", "basin_eta.dat", 10, "hard", notes,
         "another file (owner " + owner + ", mode 0640) was put in its place"},
        {"a model-data file, for a link to another run's", "basin_wse.h5", 100, "link", other,
         "a link to " + other.string() + " that user " + link_by + " made was put in its place"},
        {"a model-data file, for another run's", "basin_wse.h5", 100, "hard", other,
         "another file (owner " + owner + ", mode 0600) was put in its place"},
        {"a model-data file, for a link to a text file", "basin_vel.h5", 60, "link", notes,
         "a link to " + notes.string() + " that user " + link_by + " made was put in its place"},
    };
    const std::string notes_text = qel::testfiles::file_text(notes),
                      other_bytes = qel::testfiles::file_text(other);
    for (const swap_case& r : rows) {
        SCOPED_TRACE(r.name);
        lay_out();
        EXPECT_EQ(run_swapped(r.file, r.at, r.kind, r.to), 1);
        EXPECT_EQ(lines_from(dir_ / "stdout.txt", "ERROR: Could not write file: " + r.file),
                  (std::vector<std::string>{"ERROR: Could not write file: " + r.file,
                                            "  It is no longer the file this run writes: " + r.now,
                                            "  Nothing was written through it; the run stops"}))
            << qel::testfiles::file_text(dir_ / "stdout.txt");
        // the file the swap led to: its bytes and its mode
        const std::string notes_now = qel::testfiles::file_text(notes),
                          other_now = qel::testfiles::file_text(other);
        EXPECT_TRUE(notes_now == notes_text) << notes_now.size() << " bytes, not " << notes_text.size();
        EXPECT_TRUE(other_now == other_bytes) << other_now.size() << " bytes, not " << other_bytes.size();
        struct stat st {};
        ASSERT_EQ(::stat(notes.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0640u);
        ASSERT_EQ(::stat(other.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        // the run's own file, moved away by the swap, is there
        EXPECT_TRUE(fs::is_regular_file(dir_ / (r.file + ".moved")));
        if (r.kind == "hard") fs::remove(dir_ / r.file);  // (the other file's second name)
    }
    fs::remove_all(safe);
}

}  // namespace
