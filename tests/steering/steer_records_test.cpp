// Allocation of the steering records and the interpolation caches.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <fstream>
#include <iterator>

#include "steer_fixture.hpp"

namespace qel::steertest {
namespace {

// Reads the whole file unformatted, so bytes that look like white space are kept. A file that
// cannot be opened gives an empty vector.
std::vector<unsigned char> bytes_of(const fs::path& f) {
    std::ifstream in(f, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}
// Replaces the whole file: opening it this way empties it first, so a shortened b leaves no old
// tail behind. The temporary stream closes at the end of the statement, and the next table build
// reads the new bytes.
void write_bytes(const fs::path& f, const std::vector<unsigned char>& b) {
    std::ofstream(f, std::ios::binary).write(reinterpret_cast<const char*>(b.data()),
                                              static_cast<std::streamsize>(b.size()));
}

using Records = SteerCase;

// With sediment transport on, -1 turns into 1 while 0 and 2 are kept; with it off, each input ends
// as 0. The starting depth depth0_wg is expected just where the resulting method is not 0.
TEST_F(Records, BedMethodFollowsSedimentTransport) {
    struct {
        bool sed_on;
        int bed_in, bed_out;
        bool depth0;
    } cases[] = {{true, -1, 1, true}, {true, 2, 2, true}, {true, 0, 0, false}, {false, -1, 0, false},
                 {false, 2, 0, false}};
    for (const auto& c : cases) {
        // Both records start empty in each case, otherwise depth0_wg from an earlier case could
        // still be there when the empty() check runs.
        wf_ = {};
        wg_ = {};
        wave_spec w;
        w.depth = 4.5f;
        g_ = testgrid::cart_grid({.nx = 4, .ny = 3, .dx = 10.0f, .dy = 10.0f, .defaults = true});
        wm_ = std::make_unique<wave_model>();
        wave_grid_of(w, *wm_);
        rc_.bed_method = c.bed_in;
        steer_init(rc_, sc_, g_, hdry, c.sed_on, *wm_, wf_, wg_);
        EXPECT_EQ(rc_.bed_method, c.bed_out) << c.sed_on << " " << c.bed_in;
        EXPECT_EQ(wg_.depth0_wg.empty(), !c.depth0) << c.sed_on << " " << c.bed_in;
        if (c.depth0) {
            EXPECT_EQ(wg_.depth0_wg(3, 5), 4.5f);
        }
        EXPECT_EQ(wg_.depth_wg(2, 2), 4.5f);
        // wave_grid_of filled this array with -999, so 4.5 shows that steer_init put the
        // still-water depth there.
        EXPECT_EQ(wm_->cpl.cpl_depth(2, 2), 4.5f);  // the wave model's own depth
    }
}

TEST_F(Records, StartValuesGeometryAndWetMark) {
    grid_geom g = testgrid::cart_grid({.nx = 4, .ny = 3, .dx = 10.0f, .dy = 10.0f, .defaults = true});
    // A bed at -1 gives 1 m of water below level zero, well over hdry. Cell 2 gets exactly 0.05 m
    // and cell 3 rises above the level, so both must stay unmarked.
    for (int c = 1; c <= g.ncells_total; ++c) g.zb(c) = -1.0f;
    g.zb(2) = -hdry;  // exactly the drying depth: not wet
    g.zb(3) = 0.5f;
    wave_spec w;
    w.ni = 1;
    w.nj = 3;
    w.dx = 7.0f;
    w.x0 = 12.0;
    w.y0 = -4.0;
    w.azimuth = 75.0f;
    start(g, w);
    // Centres are measured along the wave grid's own axes from its corner, without x0, y0 or
    // azimuth: 7 / 2 = 3.5 for the first column, and 12 + 12 + 6 = 30 for the third row.
    EXPECT_FLOAT_EQ(wg_.xc_wg(1), 3.5f);
    EXPECT_FLOAT_EQ(wg_.yc_wg(3), 30.0f);
    EXPECT_EQ(sc_.wave_ncells, 3);
    EXPECT_EQ(sc_.wave_azimuth, 75.0f);
    EXPECT_EQ(sc_.wave_x0, 12.0);
    EXPECT_EQ(sc_.coef_file_flwav, rc_.flow_path + "Intpcoef_flwav.bin");
    EXPECT_EQ(sc_.coef_file_wavfl, rc_.wave_path + "Intpcoef_wavfl.bin");
    const int n = g_.ncells, nt = g_.ncells_total;
    for (int c = 1; c <= nt; ++c) {
        // Cells past ncells are expected unmarked too, although their bed is also at -1.
        const float mark = c <= n && c != 2 && c != 3 ? 1.0f : 0.0f;
        EXPECT_EQ(wf_.wet_mark(c), mark) << c;
        for (const vec1<float>* a : {&wf_.wper, &wf_.wper_w1, &wf_.wper_w2, &wf_.wlen}) EXPECT_EQ((*a)(c), 1.0f);
        for (const vec1<float>* a :
             {&wf_.whgt, &wf_.whgt_w1, &wf_.whgt_w2, &wf_.wang, &wf_.wdiss, &wf_.wbrkind_w2, &wf_.worb,
              &wf_.wavestrx_w1, &wf_.wunity_w2, &wf_.u_to_wave, &wf_.rol_energy})
            EXPECT_EQ((*a)(c), 0.0f);
    }
    EXPECT_TRUE(waves_present(3, wf_, n));
    // Freeing drops the centre and spacing arrays the table builds worked from, but the depths
    // must outlive it.
    steer_coef_free(wg_);
    EXPECT_TRUE(wg_.xc_wg.empty() && wg_.dy_wg.empty());
    EXPECT_FALSE(wg_.depth_wg.empty());
}

using Caches = SteerCase;

// 30 degree flow grid under a 75 degree wave grid, both caches written and
// read back; any change the tables depend on builds them again.
TEST_F(Caches, SecondRunReadsAndChangesRebuild) {
    grid_geom g = testgrid::cart_grid({.nx = 8, .ny = 6, .dx = 10.0f, .dy = 10.0f, .defaults = true});
    place(g, 30.0f);
    const wave_spec w = square_wave(7, 5, 12.0f, 990.0, 2010.0, 75.0f);
    start(g, w);
    EXPECT_TRUE(logged("Calculating flow-to-wave interpolation coefficients"));
    EXPECT_TRUE(logged("Saving flow-to-wave interpolation coefficients"));
    EXPECT_TRUE(logged("Calculating wave-to-flow interpolation coefficients"));
    EXPECT_TRUE(logged("Saving wave-to-flow interpolation coefficients"));
    const fs::path flw = sc_.coef_file_flwav, wfl = sc_.coef_file_wavfl;
    // The untouched bytes serve twice: to show that a plain rerun leaves the files alone, and to
    // put them back after a case that overwrites them.
    const auto flw0 = bytes_of(flw), wfl0 = bytes_of(wfl);

    // rebuilt: which of the two, after a change
    const auto rerun = [&](const std::function<void()>& change, bool flwav_read, bool wavfl_read) {
        // init replaces g_ and sc_, so the change has to come after it and before build_tables.
        // Restarting the log in between keeps lines of earlier runs from answering the logged()
        // checks.
        init(g, w);  // a new run: fresh records, the caches in place
        diag_restart_file();
        change();
        build_tables();
        EXPECT_EQ(logged("Reading flow-to-wave interpolation coefficients") &&
                      !logged("Calculating flow-to-wave interpolation coefficients"),
                  flwav_read);
        EXPECT_EQ(logged("Reading wave-to-flow interpolation coefficients") &&
                      !logged("Calculating wave-to-flow interpolation coefficients"),
                  wavfl_read);
    };
    {
        SCOPED_TRACE("identical run");
        rerun([] {}, true, true);
        EXPECT_EQ(bytes_of(flw), flw0);
        EXPECT_EQ(bytes_of(wfl), wfl0);
    }
    {
        SCOPED_TRACE("grid modification number");
        // A rebuild saves its own tables over the old ones, so both original files are put back
        // before the next case.
        rerun([&] { g_.grid_modnum = 3; }, false, false);
        write_bytes(flw, flw0);
        write_bytes(wfl, wfl0);
    }
    {
        SCOPED_TRACE("distances changed by 0.0005 m");
        rerun(
            [&] {
                // Cells of 100 m2 give 2 x 10 = 20 m here. At 20.0005 the flow-to-wave cache still
                // counts as a match, whereas 24.0005 makes the wave-to-flow table build again, so
                // that file alone needs restoring.
                sc_.extrap_flwav = 2.0f * std::sqrt(g_.area_mean()) + 0.0005f;
                sc_.extrap_flwav_set = 1;
                sc_.extrap_wavfl = 24.0f + 0.0005f;
                sc_.extrap_wavfl_set = 1;
            },
            true, false);
        write_bytes(wfl, wfl0);
    }
    // Puts damaged bytes in one cache and reruns with nothing else changed. The damaged table must
    // be calculated again without an error, and the other must still be read.
    const auto corrupt = [&](const char* what, const fs::path& f, std::vector<unsigned char> b, bool flwav_read,
                             bool wavfl_read) {
        SCOPED_TRACE(what);
        write_bytes(f, b);
        rerun([] {}, flwav_read, wavfl_read);
        write_bytes(flw, flw0);
        write_bytes(wfl, wfl0);
    };
    {
        auto b = flw0;
        b[64] = 9;  // width record (fifth record's payload at byte 64)
        corrupt("width record", flw, b, false, true);
    }
    {
        auto b = flw0;
        // The header records end at byte 72, so the cut falls 50 bytes into the per-cell lists and
        // the header itself still reads well.
        b.resize(72 + 50);
        corrupt("flow-to-wave truncated in the lists", flw, b, false, true);
        b = wfl0;
        // After a 60-byte header each flow cell takes 40 bytes, so the file stops 7 bytes into the
        // fourth cell.
        b.resize(60 + 40 * 3 + 7);
        corrupt("wave-to-flow truncated in the lists", wfl, b, true, false);
    }
    {
        auto b = flw0;
        // first wave cell: count record at 72, index record payload at 72 + 12 + 4
        const std::int32_t bad = 1000000;
        std::memcpy(b.data() + 88, &bad, 4);
        corrupt("flow cell index out of the grid", flw, b, false, true);
        b = wfl0;
        std::int32_t i1 = 0;
        std::memcpy(&i1, b.data() + 64, 4);
        i1 = -i1;  // i of flow cell 1 turned against j
        // Negating 0 would leave the file as it was, and the cache would then rightly be read.
        ASSERT_NE(i1, 0);
        std::memcpy(b.data() + 64, &i1, 4);
        corrupt("mixed-sign wave cell", wfl, b, true, false);
        b = flw0;
        const std::int32_t big = 50;
        // The count record starts at byte 72 with a 4-byte length marker, which puts the count
        // itself at 76.
        std::memcpy(b.data() + 76, &big, 4);  // count of the first wave cell
        corrupt("count beyond the table", flw, b, false, true);
    }
    {
        SCOPED_TRACE("moved wave grid");
        rerun([&] { sc_.wave_x0 += 5.0; }, false, false);
        write_bytes(flw, flw0);
        write_bytes(wfl, wfl0);
    }
    {
        SCOPED_TRACE("rotated flow grid of the same size");
        // Cell numbers and sizes stay the same, so the turn from 30 to 40 degrees is what has to
        // give the old tables away. Being the last case, it restores nothing.
        rerun([&] { place(g_, 40.0f); }, false, false);
    }
}

// The records of the Part's layout, then the fingerprint record.
TEST_F(Caches, ByteLayoutOfBothCaches) {
    grid_geom g = testgrid::cart_grid({.nx = 5, .ny = 4, .dx = 10.0f, .dy = 10.0f, .defaults = true});
    place(g, 30.0f);
    start(g, square_wave(6, 3, 12.0f, 1000.0, 2000.0, 75.0f));
    const auto flw = bytes_of(sc_.coef_file_flwav), wfl = bytes_of(sc_.coef_file_wavfl);
    // One record: a 4-byte length marker, the integer 8 and the same marker again, low byte first.
    const std::vector<unsigned char> first = {4, 0, 0, 0, 8, 0, 0, 0, 4, 0, 0, 0};
    ASSERT_GE(flw.size(), 12u);
    EXPECT_EQ(std::vector<unsigned char>(flw.begin(), flw.begin() + 12), first);
    EXPECT_EQ(wfl[4], 6);
    std::size_t lists = 0;
    // A wave cell with n flow cells takes 12 bytes for its count and 8 + 4n for each of its two
    // lists, so n = 4 gives 60. With n = 0 the lists still hold one entry, giving 36.
    for (int t = 1; t <= wg_.coef_flwav.ntarget; ++t) lists += 28 + 8 * std::max(wg_.coef_flwav.intp_idx(0, t), 1);
    // fingerprint: two doubles, azimuth, ni + nj sizes, two doubles, angle, checksum
    const std::size_t finger = 8 + 16 + 4 + 4 * (6 + 3) + 16 + 4 + 8;
    EXPECT_EQ(flw.size(), 72 + lists + finger);
    EXPECT_EQ(wfl.size(), 60 + 40 * static_cast<std::size_t>(g_.ncells_total) + finger);
    std::int32_t marker = 0;
    std::memcpy(&marker, flw.data() + 72 + lists, 4);
    // The marker found right after the lists must give the payload length, 92 - 8 = 84, which also
    // confirms that the lists end where the sum says.
    EXPECT_EQ(static_cast<std::size_t>(marker), finger - 8);
}

// With both cell counts at 0 there is nothing to interpolate from or to, yet the builds must
// finish, leave zero counts and indices, and still save both files.
TEST_F(Caches, GridWithoutRegularOrPolygonCellsSavesZeroTables) {
    grid_geom g = testgrid::cart_grid({.nx = 3, .ny = 3, .dx = 10.0f, .dy = 10.0f, .defaults = true});
    g.ncells_regular = 0;
    g.ncells_poly = 0;
    start(g, wave_spec{});
    for (int t = 1; t <= wg_.coef_flwav.ntarget; ++t) EXPECT_EQ(wg_.coef_flwav.intp_idx(0, t), 0);
    for (int c = 1; c <= g_.ncells_total; ++c) EXPECT_EQ(wf_.coef_wavfl.intp_ij(1, c), 0);
    EXPECT_TRUE(fs::exists(sc_.coef_file_flwav));
    EXPECT_TRUE(fs::exists(sc_.coef_file_wavfl));
}

TEST_F(Caches, UnwritableFolderWarnsAndKeepsTheTable) {
    // The path must be set before start, since steer_init makes the cache file name from it. The
    // folder is not created, so the save fails, and the run has to go on with a warning.
    rc_.wave_path = (dir_ / "no such folder").string() + "/";
    start(testgrid::cart_grid({.nx = 6, .ny = 5, .dx = 10.0f, .dy = 10.0f, .defaults = true}), wave_spec{});
    const auto lines = log_lines();
    bool warned = false;
    for (const auto& l : lines)
        warned = warned || l == "WARNING: Could not save wave-to-flow interpolation coefficients: " + sc_.coef_file_wavfl;
    EXPECT_TRUE(warned);
    EXPECT_FALSE(fs::exists(sc_.coef_file_wavfl));
    int filled = 0;
    // A first index other than 0 means the cell got a wave cell, so the table in memory is
    // complete for the real cells despite the failed save.
    for (int c = 1; c <= g_.ncells; ++c) filled += wf_.coef_wavfl.intp_ij(1, c) != 0;
    EXPECT_EQ(filled, g_.ncells);
}

}  // namespace
}  // namespace qel::steertest
