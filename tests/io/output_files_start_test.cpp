// How a run starts the output files it writes into: afresh on a cold start,
// cut to the records before its start time on a hot start.
#include "io/output_files_start.hpp"

#include <cmath>
#include <fstream>
#include <vector>

#include "control/fatal.hpp"
#include "control/temp_names.hpp"
#include "io/kolf_writers.hpp"
#include "kolf/kolf_model.hpp"
#include "output_fixture.hpp"

namespace qel::outtest {
namespace {

class OutputFilesStart : public OutputTest {
protected:
    void SetUp() override {
        OutputTest::SetUp();
        three_by_two_numbering(g_);
        iwet_ = vec1<int>{1, 1, 1, 1, 1};
        eta_ = vec1<float>{1.0f, 2.0f, 3.0f, 4.0f, 5.0f};
        file_ = path("run1_wse.h5");
    }
    kolf_write_env env() const { return kolf_write_env{g_, iwet_, nullptr, 0, 0.0}; }
    void write_steps(const std::string& name, std::initializer_list<float> times) {
        for (float t : times) write_kolf_scalar(env(), file_, "Simulation/", name, eta_, "m", t, 1);
    }
    // The times of a dataset (empty when it is not there) and the extent of
    // its values.
    std::vector<double> times(const std::string& name, hsize_t* extent = nullptr) const {
        std::vector<double> t;
        hid_t f = -1, g = -1;
        int st = 0;
        ko_open_file(file_, readonly, f, st);
        if (st < 0) return t;
        ko_open_group(f, "Simulation/" + name, g, st);
        if (st >= 0) {
            int n = 0;
            ko_get_dataset_num_times(g, n, st);
            t.assign(static_cast<std::size_t>(n), 0.0);
            ko_read_dataset_times(g, n, t, st);
            if (extent != nullptr) {
                const hid_t d = H5Dopen2(g, "Values", H5P_DEFAULT);
                const hid_t s = H5Dget_space(d);
                hsize_t dims[2] = {0, 0};
                H5Sget_simple_extent_dims(s, dims, nullptr);
                *extent = dims[0];
                H5Sclose(s);
                H5Dclose(d);
            }
            ko_close_group(g, st);
        }
        ko_close_file(f, st);
        return t;
    }

    grid_geom g_;
    vec1<int> iwet_;
    vec1<float> eta_;
    std::string file_;
};

// Steps at the start time or later go (and those less than the tolerance
// before it); a dataset left without steps goes, and a later write makes it
// again; the file holds nothing of the steps that went.
TEST_F(OutputFilesStart, HotStartCutsEveryDatasetToItsStepsBeforeTheStartTime) {
    write_steps("Water_Elevation", {0.0f, 1.0f, 1.9999f, 2.0f, 3.0f});
    write_steps("Late", {2.5f, 3.0f});
    output_file_continue(file_, 2.0f, 0.01f);
    hsize_t extent = 0;
    EXPECT_EQ(times("Water_Elevation", &extent), (std::vector<double>{0.0, 1.0}));
    EXPECT_EQ(extent, 2u);
    EXPECT_TRUE(times("Late").empty());
    EXPECT_FALSE(std::filesystem::exists(temp_name_beside(file_, "writing")));
    write_steps("Water_Elevation", {2.0f});
    write_steps("Late", {2.5f});
    EXPECT_EQ(times("Water_Elevation"), (std::vector<double>{0.0, 1.0, 2.0}));
    EXPECT_EQ(times("Late"), (std::vector<double>{2.5}));
    // pairs of steps (statistics windows) go whole
    write_steps("Window", {0.0f, 1.0f, 1.0f, 2.0f});
    output_file_continue(file_, 1.5f, 0.01f, kept_steps::pairs);
    EXPECT_EQ(times("Window"), (std::vector<double>{0.0, 1.0}));
    // a file that is not there is left so
    output_file_continue(path("none.h5"), 1.0f, 0.01f);
    EXPECT_FALSE(std::filesystem::exists(path("none.h5")));
}

// Statistics windows go by their end: a window that ended by the start time
// stays whole, the one that ended at it included (the run being continued
// wrote it at that step), however the start time's hours round; one that
// ends after it goes whole.
TEST_F(OutputFilesStart, StatisticsWindowThatEndedByTheStartTimeStaysWhole) {
    const float just_below_2 = std::nextafter(2.0f, 0.0f), well_below_2 = 2.0f - 1.0e-4f;
    const struct {
        float hrs;
        std::vector<double> kept;
    } cases[] = {
        {2.0f, {0.0, 1.0, 1.0, 2.0}},  {just_below_2, {0.0, 1.0, 1.0, 2.0}}, {well_below_2, {0.0, 1.0}},
        {2.5f, {0.0, 1.0, 1.0, 2.0}},  {1.0f, {0.0, 1.0}},                   {0.5f, {}},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(file_);
        write_steps("Window", {0.0f, 1.0f, 1.0f, 2.0f, 2.0f, 3.0f});
        output_file_continue(file_, c.hrs, 0.01f, kept_steps::pairs);
        EXPECT_EQ(times("Window"), c.kept) << c.hrs;
    }
}

TEST_F(OutputFilesStart, FileThatIsNoModelDataFileIsRefusedNamingItAndKeptAsItIs) {
    std::ofstream(file_) << "notes of my own\n";
    EXPECT_THROW(output_file_continue(file_, 2.0f, 0.01f), fatal);
    const Lines log = file_lines(dir_ / "QEL_DIAG.txt");
    EXPECT_NE(std::find(log.begin(), log.end(), "ERROR: Could not continue output file " + file_), log.end());
    EXPECT_EQ(file_text(file_), "notes of my own\n");
    EXPECT_FALSE(std::filesystem::exists(temp_name_beside(file_, "writing")));
}

TEST_F(OutputFilesStart, ColdStartReplacesAFileByAnEmptyModelDataFile) {
    write_steps("Water_Elevation", {0.0f, 1.0f});
    output_file_afresh(file_);
    EXPECT_TRUE(empty_model_data_file(file_));
    output_file_afresh(path("none.h5"));
    EXPECT_FALSE(std::filesystem::exists(path("none.h5")));
}

// Text series: the records from the start time on go, the lines before
// them stay.
TEST_F(OutputFilesStart, TextSeriesAreCutBeforeTheirFirstRecordAtTheStartTime) {
    const std::string dat = path("run1_eta.dat"), his = path("run1_tecplot.his"), str = path("run1_weir.txt");
    std::ofstream(dat) << "DATASET\nBEGSCL\nND 2\nTS 0     1.0000\n1\n2\nTS 0     2.0000\n3\n4\nENDDS\n";
    std::ofstream(his) << " title= \"QEL2D Results\"\n zone t=\" 1.0 \",    f=block,\n1\n"
                       << " title= \"QEL2D Results\"\n zone t=\" 2.0 \",    f=block,\n2\n";
    std::ofstream(str) << "  1.0000000E+00   5.0000000E+00\n  2.0000000E+00   6.0000000E+00\n"
                       << "  3.0000000E+00   7.0000000E+00\n";
    dat_file_continue(dat, 2.0f, 0.01f);
    tecplot_history_continue(his, 2.0f, 0.01f);
    series_file_continue(str, 2.0f, 0.01f);  // the records up to the start time stay
    EXPECT_EQ(file_text(dat), "DATASET\nBEGSCL\nND 2\nTS 0     1.0000\n1\n2\nENDDS\n");
    EXPECT_EQ(file_text(his), " title= \"QEL2D Results\"\n zone t=\" 1.0 \",    f=block,\n1\n");
    EXPECT_EQ(file_text(str), "  1.0000000E+00   5.0000000E+00\n  2.0000000E+00   6.0000000E+00\n");
    // a file whose records cannot be told apart is refused, unchanged
    std::ofstream(str) << "discharges\n";
    EXPECT_THROW(series_file_continue(str, 2.0f, 0.01f), fatal);
    EXPECT_EQ(file_text(str), "discharges\n");
}

// A kill inside the write of a record (the system copies a write page by
// page) leaves a text file ending part-way through it: the run continued
// from its hot start cuts it back to its records before the hot start,
// whether or not the part holds a time it can read.
TEST_F(OutputFilesStart, TextSeriesCutInsideARecordAreCutBackToTheirWholeRecords) {
    const std::string obs_head = "% time(hrs)  cell 1\n", sp_head = "NUMBER_POINTS 300\nSCALAR_TS_BEGIN\n";
    std::string sp_record = "  0.1000";
    for (int k = 0; k < 255; ++k) sp_record += " 1.0";
    sp_record += "\n";
    for (int k = 0; k < 45; ++k) sp_record += " 1.0";
    sp_record += "\n";
    const struct {
        const char* name;
        void (*cont)(const std::string&, float, float);
        std::string whole, part, kept;
    } cases[] = {
        // a record's time cut short reads as an earlier one
        {"o_eta.txt", obs_file_continue, obs_head + "    0.1000  1.0000E+00\n", "    0", obs_head + "    0.1000  1.0000E+00\n"},
        {"o_eta.txt", obs_file_continue, obs_head + "    0.1000  1.0000E+00\n", "    0.5000  1.00", obs_head + "    0.1000  1.0000E+00\n"},
        // a save-point record short of its second line
        {"o_eta.sp", savept_file_continue, sp_head + sp_record, "  0.5000 1.0 1.0\n", sp_head + sp_record},
        {"o_eta.sp", savept_file_continue, sp_head + sp_record, "  0.5", sp_head + sp_record},
        // an ASCII dataset step cut in its time line
        {"o_eta.dat", dat_file_continue, "DATASET\nND 2\nTS 0     0.1000\n1\n2\n", "TS 0     0.",
         "DATASET\nND 2\nTS 0     0.1000\n1\n2\nENDDS\n"},
        {"o_weir.txt", series_file_continue, "  1.0000000E-01   5.0000000E+00\n", "  5.0",
         "  1.0000000E-01   5.0000000E+00\n"},
    };
    for (const auto& c : cases) {
        const std::string f = path(c.name);
        std::ofstream(f, std::ios::binary) << c.whole << c.part;
        c.cont(f, 0.45f, 0.001f);
        EXPECT_EQ(file_text(f), c.kept) << c.name << " cut at \"" << c.part << "\"";
        // a whole file before the hot start stays as it is
        std::ofstream(f, std::ios::binary) << c.kept;
        c.cont(f, 0.45f, 0.001f);
        EXPECT_EQ(file_text(f), c.kept) << c.name;
    }
}

}  // namespace
}  // namespace qel::outtest
