// The wind grid, its interpolation coefficients and their cache.
#include "forcing/wind_grid.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "control/fixed_format.hpp"
#include "control/text_utils.hpp"
#include "forcing/met_init.hpp"
#include "met_file_fixture.hpp"
#include "met_fixture.hpp"

namespace {

using namespace qel::mettest;
namespace fs = std::filesystem;

// Fixture for the wind grid tests. Each test starts from the same small card grid and changes only
// what it is about. The helpers either run the grid set-up and the interpolation coefficients
// directly, or write a wind file for the tests that go through the whole field initialisation.
class WindGrid : public MetFiles {
protected:
    // A 3 x 3 wind grid over (0..200) x (0..200), from the grid card.
    void card_grid(qel::met_state& ms) {
        // Row 1 is the northern row: y starts at 200 and falls by 100 per row, so row 3 lies at y
        // = 0. Columns run east from x = 0.
        ms.wndtype = 6;
        ms.wndfld_on = ms.presfld_on = true;
        ms.wgrid_ni = ms.wgrid_nj = 3;
        ms.wgrid_y0 = 200.0f;
        ms.wgrid_x0 = 0.0f;
        ms.wgrid_dx = ms.wgrid_dy = 100.0f;
        // The cache path is set here because coefficients() calls wind_interp_coef without the
        // initialisation that otherwise derives the path from the wind file.
        ms.intpcoef_file = folder() + "Intpcoef_wndfl.bin";
    }
    // All five points lie inside 0..200 in both directions, so none is treated as outside the card
    // grid.
    qel::grid_geom cells() { return point_grid({{50, 50}, {150, 60}, {20, 180}, {190, 190}, {100, 100}}); }
    // Coefficients of a fresh met record; the console of the call.
    std::string coefficients(const qel::grid_geom& g, qel::met_state& ms) {
        // Emptied first, so that the text returned holds only the messages of this call and a test
        // can tell a cache read from a calculation.
        console_.str("");
        // The grid has to be read first: it fills the point coordinates on which the coefficients
        // depend.
        qel::wind_grid_read(g, folder(), ms);
        qel::wind_interp_coef(g, ms);
        return console_.str();
    }
    // Writes a wind file with one line "u v p" per grid point, record after record. The two
    // default records go with the wnd_dt of 1 that the callers set.
    std::string single_file(const std::string& name, int npoints, float u, float v, float p,
                            int records = 2) {
        std::string t;
        // Each point gets the same values, so a flow cell inside the grid must get them back
        // whatever its interpolation weights are.
        for (int r = 0; r < records; ++r)
            for (int k = 0; k < npoints; ++k)
                t += std::to_string(u) + " " + std::to_string(v) + " " + std::to_string(p) + "\n";
        return write(name, t);
    }
};

TEST_F(WindGrid, OceanweatherHeaderGivesTheGridWithTheFirstRowNorth) {
    qel::met_state ms;
    ms.wndtype = 0;
    ms.wnd_file =
        write("w.wnd",
              "header\n" + ow_header(61, 101, "200509010000", "0.2500", "0.2500", "20.000", "-100.0") + "\n");
    qel::grid_geom g = cells();
    // The flow grid is put in the same system as the Oceanweather grid, so the coordinates
    // expected below are still the degrees of the header.
    g.grid_proj.hsystem = 0;
    qel::wind_grid_read(g, folder(), ms);
    EXPECT_EQ(ms.wgrid_ni, 61);
    EXPECT_EQ(ms.wgrid_nj, 101);
    EXPECT_FLOAT_EQ(ms.wgrid_dx, 0.25f);
    EXPECT_FLOAT_EQ(ms.wgrid_dy, 0.25f);
    EXPECT_FLOAT_EQ(ms.wgrid_x0, -100.0f);
    // The header gives the southern edge, 20, while wgrid_y0 is the northern row: 20 + (61 - 1) *
    // 0.25 = 35.
    EXPECT_FLOAT_EQ(ms.wgrid_y0, 35.0f);
    EXPECT_FLOAT_EQ(ms.wgrid_y(1, 1), 35.0f);
    EXPECT_FLOAT_EQ(ms.wgrid_y(61, 1), 20.0f);
    // The second index is the column, counted eastward: -100 + (101 - 1) * 0.25 = -75.
    EXPECT_FLOAT_EQ(ms.wgrid_x(1, 101), -75.0f);
    EXPECT_EQ(ms.wnd_proj.hsystem, 0);
    EXPECT_EQ(ms.wnd_proj.hdatum, 1);
    EXPECT_EQ(ms.wnd_proj.hunits, 4);
    // implied decimals where the field has no point
    ms.wnd_file =
        write("w2.wnd",
              "header\n" + ow_header(2, 2, "200509010000", "  2500", "  5000", "200000", "-1000000") + "\n");
    // The same record is read into again, so the sizes and spacings of the first header must be
    // replaced.
    qel::wind_grid_read(g, folder(), ms);
    // Four decimals are implied: "  2500" is 0.25, "  5000" is 0.5 and "200000" is 20. With two
    // rows the northern one is then at 20 + 0.5 = 20.5.
    EXPECT_FLOAT_EQ(ms.wgrid_dx, 0.25f);
    EXPECT_FLOAT_EQ(ms.wgrid_dy, 0.5f);
    EXPECT_FLOAT_EQ(ms.wgrid_y0, 20.5f);
}

TEST_F(WindGrid, SetUpErrorsEndTheRun) {
    // One way to spoil a valid set-up: set changes the met record just before initialisation, and
    // message is the start of the text expected when the run ends.
    struct row {
        const char* name;
        std::function<void(qel::met_state&)> set;
        std::string message;
    };
    // Three points, where the 3 x 3 grid needs nine.
    const std::string xy3 = write("short.xy", "0 0\n100 0\n200 0\n");
    const std::vector<row> rows = {
        {"no rows", [](qel::met_state& ms) { ms.wgrid_ni = 0; }, "ERROR: Must specify wind grid size"},
        {"no columns", [](qel::met_state& ms) { ms.wgrid_nj = 0; }, "ERROR: Must specify wind grid size"},
        {"pressure alone", [](qel::met_state& ms) { ms.wndfld_on = false; },
         "ERROR: Cannot have variable pressure field without variable wind field"},
        {"no wind file", [](qel::met_state& ms) { ms.wnd_file = "none.txt"; },
         "ERROR: Could not find wind/pressure file: " + folder() + "none.txt"},
        {"no pressure file",
         [&](qel::met_state& ms) {
             // The wind file is given a proper Oceanweather header here, so that the run gets past
             // it and stops at the missing pressure file.
             ms.wndtype = 0;
             ms.wnd_file = write("w.wnd", "h\n" + ow_header(3, 3, "200509010000") + "\n");
             ms.pres_file = "p.pre";
         },
         "ERROR: Could not find pressure file: " + folder() + "p.pre"},
        {"bad Oceanweather header",
         [&](qel::met_state& ms) {
             // Pressure is switched off, which leaves the unreadable spacing "0.2x00" as the only
             // thing wrong in this row.
             ms.wndtype = 0;
             ms.presfld_on = false;
             ms.wnd_file = write("w.wnd", "h\n" + ow_header(3, 3, "200509010000", "0.2x00") + "\n");
         },
         "ERROR: Problem reading wind grid from Oceanweather file"},
        {"no XY file",
         [](qel::met_state& ms) {
             ms.wgrid_xy_on = true;
             ms.wgrid_xyfile = "none.xy";
         },
         "ERROR: Could not find wind location/coordinate file: " + folder() + "none.xy"},
        {"short XY file",
         [&](qel::met_state& ms) {
             ms.wgrid_xy_on = true;
             ms.wgrid_xyfile = xy3;
         },
         "ERROR: Wind location/coordinate file ends early: " + xy3 + "\n  Points read: 3, expected: 9"},
    };
    const qel::grid_geom g = cells();
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        qel::met_state ms;
        card_grid(ms);
        ms.wnd_file = single_file("wind.txt", 9, 1, 0, 101000);
        ms.wnd_dt = 1.0f;  // its two records an hour apart
        // Applied last, so that the row's change overrides the valid card, file and time step set
        // above.
        r.set(ms);
        const std::string e = fatal_text([&] { qel::windpres_field_init(g, {}, folder(), nullptr, ms); });
        // Only the beginning is compared, since a message may go on with further detail. The full
        // text is printed when the test fails.
        EXPECT_EQ(e.substr(0, r.message.size()), r.message) << e;
    }
}

TEST_F(WindGrid, CacheIsReadOnASecondRunAndRebuiltWhenItDoesNotFit) {
    const qel::grid_geom g = cells();
    qel::met_state first;
    card_grid(first);
    const std::string c1 = coefficients(g, first);
    EXPECT_TRUE(has_line(c1, " Calculating wind-to-flow interpolation coefficients"));
    EXPECT_TRUE(has_line(c1, " Saving wind-to-flow interpolation coefficients"));
    ASSERT_TRUE(fs::exists(first.intpcoef_file));
    EXPECT_EQ(first.wgrid_cell(1, 1), 2);  // (50, 50) lies between rows 2 and 3 (y 100 and 0)
    // x = 50 lies between columns 1 and 2 (x 0 and 100). The first index of wgrid_cell picks the
    // row, the second entry is the column.
    EXPECT_EQ(first.wgrid_cell(2, 1), 1);

    // Compares indices and all four weights with the first run exactly, without a tolerance:
    // weights read from the cache must be the very numbers calculated, and a recalculation for the
    // same grids must repeat them.
    auto same = [&](const qel::met_state& ms) {
        for (int c = 1; c <= g.ncells_total; ++c) {
            EXPECT_EQ(ms.wgrid_cell(1, c), first.wgrid_cell(1, c));
            EXPECT_EQ(ms.wgrid_cell(2, c), first.wgrid_cell(2, c));
            for (int a = 1; a <= 4; ++a) EXPECT_EQ(ms.wgrid_wt(a, c), first.wgrid_wt(a, c));
        }
    };
    {
        qel::met_state again;
        card_grid(again);
        const std::string c2 = coefficients(g, again);
        EXPECT_TRUE(has_line(c2, " Reading wind-to-flow interpolation coefficients")) << c2;
        EXPECT_FALSE(has_line(c2, " Calculating wind-to-flow interpolation coefficients"));
        same(again);
    }
    // Taken while the cache is still intact, so that a row below can cut exactly the last 96
    // bytes, where the fingerprint is.
    const std::uintmax_t size = fs::file_size(first.intpcoef_file);
    // Overwrites four bytes in place. Opening for both input and output keeps the rest of the
    // file, whereas output alone would truncate it.
    auto patch_int = [&](std::streamoff at, std::int32_t v) {
        std::fstream f(first.intpcoef_file, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(at);
        f.write(reinterpret_cast<const char*>(&v), 4);
    };
    // A change that makes the present cache unfit. It either alters the file on disk or moves one
    // of the grids, and it must work on the copies it is handed.
    struct row {
        const char* name;
        std::function<void(qel::grid_geom&, qel::met_state&)> change;
    };
    const std::vector<row> rows = {
        {"another ncells_total", [&](qel::grid_geom&, qel::met_state&) { patch_int(20, 6); }},
        {"format number 3", [&](qel::grid_geom&, qel::met_state&) { patch_int(4, 3); }},
        {"no fingerprint",
         [&](qel::grid_geom&, qel::met_state&) { fs::resize_file(first.intpcoef_file, size - 96); }},
        {"cell index outside the grid", [&](qel::grid_geom&, qel::met_state&) { patch_int(36, 7); }},
        {"not a cache", [&](qel::grid_geom&, qel::met_state&) { write("Intpcoef_wndfl.bin", "text\n"); }},
        // the grids have the same sizes but lie elsewhere
        {"moved wind grid",
         [&](qel::grid_geom&, qel::met_state& ms) {
             // The columns move from 0, 100, 200 to -40, 80, 200. The grid is still 3 x 3 and
             // still covers the cells, so sizes alone cannot reveal the move.
             ms.wgrid_x0 = -40.0f;
             ms.wgrid_dx = 120.0f;
         }},
        {"moved flow cell", [&](qel::grid_geom& gg, qel::met_state&) { gg.x(1) += 30.0f; }},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        // A copy, because the moved-cell row shifts x(1) and g must stay the grid of the first
        // run.
        qel::grid_geom gg = g;
        qel::met_state ms;
        card_grid(ms);
        // Has to come after card_grid, which would reset the moved origin and spacing, and before
        // the coefficients look at the cache.
        r.change(gg, ms);
        const std::string c = coefficients(gg, ms);
        EXPECT_TRUE(has_line(c, " Calculating wind-to-flow interpolation coefficients")) << c;
        qel::met_state fresh;
        card_grid(fresh);
        // The reference run takes over the moved wind grid but has its own cache file, which does
        // not exist yet, so its weights are certain to be calculated.
        fresh.wgrid_x0 = ms.wgrid_x0;
        fresh.wgrid_dx = ms.wgrid_dx;
        fresh.intpcoef_file = folder() + "fresh.bin";
        coefficients(gg, fresh);
        for (int k = 1; k <= gg.ncells_total; ++k)
            for (int a = 1; a <= 4; ++a) EXPECT_EQ(ms.wgrid_wt(a, k), fresh.wgrid_wt(a, k));
        // Removed so that the next row's reference is calculated too, and so that the listing at
        // the end does not find it.
        fs::remove(fresh.intpcoef_file);
        // the rebuilt cache serves the next run of the same grids
        qel::met_state next;
        card_grid(next);
        next.wgrid_x0 = ms.wgrid_x0;
        next.wgrid_dx = ms.wgrid_dx;
        EXPECT_TRUE(has_line(coefficients(gg, next), " Reading wind-to-flow interpolation coefficients"));
        // back to the first grids
        qel::met_state back;
        // This also prepares the next row: whatever the row did, the cache again matches the first
        // grids, so the rows do not depend on their order.
        card_grid(back);
        coefficients(g, back);
        same(back);
    }
    // Only the cache and the test's own files are in the folder: no temporary left.
    for (const auto& e : fs::directory_iterator(dir_)) {
        // QEL_DIAG.txt may be present as well. Any other name, such as a reference cache or a
        // half-written file, fails the test.
        const std::string n = e.path().filename().string();
        EXPECT_TRUE(n == "Intpcoef_wndfl.bin" || n == "QEL_DIAG.txt") << n;
    }
}

TEST_F(WindGrid, CacheLiesBesideTheWindFileNeverUnderACurvePath) {
    struct row {
        const char* name;
        std::string wnd_file, wnd_path, cache;
    };
    fs::create_directories(dir_ / "sub");
    const std::vector<row> rows = {
        {"blank wnd_path, bare name", "wind.txt", "", folder() + "Intpcoef_wndfl.bin"},
        {"curve dataset path", "wind.txt", "Wind/Speed", folder() + "Intpcoef_wndfl.bin"},
        {"file in a folder", folder() + "sub/wind.txt", "", folder() + "sub/Intpcoef_wndfl.bin"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        // The file is written by a name relative to the test folder, so the row holding a full
        // path is written as "sub/wind.txt".
        single_file(r.wnd_file.find('/') == std::string::npos ? r.wnd_file : "sub/wind.txt", 9, 1, 0, 101000);
        qel::met_state ms;
        card_grid(ms);
        ms.wnd_dt = 1.0f;
        ms.wnd_file = r.wnd_file;
        ms.wnd_path = r.wnd_path;
        qel::windpres_field_init(cells(), {}, folder(), nullptr, ms);
        // card_grid had already set a path in the main folder. The row with the file in "sub"
        // shows that initialisation replaces it.
        EXPECT_EQ(ms.intpcoef_file, r.cache);
        EXPECT_TRUE(fs::exists(r.cache));
        // The first two rows expect the same path. Without the removal, the second would pass on
        // the file left by the first.
        fs::remove(r.cache);
    }
}

TEST_F(WindGrid, GeographicGridOverUtmIsConvertedAnotherZoneIsNot) {
    qel::grid_geom g = point_grid({{500000.0f, 3300000.0f}});
    g.grid_proj.hdatum = 1;
    g.grid_proj.hsystem = 1;
    g.grid_proj.hzone = 17;
    g.grid_proj.hunits = 2;
    g.avg_lat = 30.0f;
    qel::met_state ms;
    card_grid(ms);
    // Rows lie at 31, 30 and 29 degrees north and columns at -82, -81 and -80, so point (2, 2) is
    // (-81, 30).
    ms.wgrid_y0 = 31.0f;
    ms.wgrid_x0 = -82.0f;
    ms.wgrid_dx = ms.wgrid_dy = 1.0f;
    ms.wnd_proj = g.grid_proj;
    ms.wnd_proj.hsystem = 0;
    ms.wnd_proj.hzone = 0;
    ms.wnd_proj.hunits = 4;
    ms.wnd_proj_given = true;  // as a projection block of the met cards gives it
    qel::wind_grid_read(g, folder(), ms);
    // (-81, 30) lies on the central meridian of zone 17
    EXPECT_NEAR(ms.wgrid_x(2, 2), 500000.0f, 1.0f);
    EXPECT_NEAR(ms.wgrid_y(2, 2), 3318785.0f, 5.0f);
    // Column 1 is at -82, west of the central meridian, so its easting must be below 500000.
    EXPECT_LT(ms.wgrid_x(2, 1), 500000.0f);

    qel::met_state other;
    card_grid(other);
    other.wgrid_y0 = 3400000.0f;
    other.wgrid_x0 = 400000.0f;
    other.wnd_proj = g.grid_proj;
    other.wnd_proj.hzone = 16;
    other.wnd_proj_given = true;
    qel::wind_grid_read(g, folder(), other);
    // Zone 16 against zone 17: the card coordinates stay as given, 400000 + 100 and 3400000 - 100.
    // They are compared exactly because no projection is applied.
    EXPECT_EQ(other.wgrid_x(2, 2), 400100.0f);
    EXPECT_EQ(other.wgrid_y(2, 2), 3399900.0f);
}

TEST_F(WindGrid, DebugModeWritesTheWindGrid) {
    qel::met_state ms;
    card_grid(ms);
    ms.presfld_on = false;
    ms.wndtype = 3;
    // one record of 3 x 3 speeds and directions (a file of none ends the run)
    std::string record = "2100010100\n";
    // Nine speeds and nine directions, one value per line, make up the 18 values of the record.
    for (int k = 0; k < 18; ++k) record += "5\n";
    ms.wnd_file = write("f.flt", record);
    qel::run_control rc;
    rc.debug_mode = true;
    rc.flow_path = folder();
    qel::wind_init(cells(), qel::flow_ctrl{}, rc, 1025.0f, ms);
    std::ifstream in(dir_ / "wind_grid.xyz");
    ASSERT_TRUE(in.good());
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[0], qel::free_line(0.0f, 200.0f, 10.0f));
    EXPECT_EQ(lines[5], qel::free_line(200.0f, 100.0f, 10.0f));

    // a grid file named as the coordinates file it was read from ends the run
    // before anything is written
    qel::met_state xy;
    card_grid(xy);
    std::string pts;
    // Exactly the nine points the grid needs, so reading succeeds and the run ends on the clash of
    // file names instead.
    for (int k = 0; k < 9; ++k) pts += std::to_string(10 * k) + " " + std::to_string(5 * k) + "\n";
    xy.wgrid_xy_on = true;
    xy.wgrid_xyfile = write("grid.xy", pts);
    xy.wgrid_out = true;
    // Given as a bare name, so the clash can be seen only once the name has been joined to the
    // folder.
    xy.wgrid_outfile = "grid.xy";
    const std::string e = fatal_text([&] { qel::wind_grid_read(cells(), folder(), xy); });
    EXPECT_TRUE(has_line(e, "ERROR: The wind grid file would overwrite an input of the run: " + folder() +
                                "grid.xy"))
        << e;
    EXPECT_TRUE(has_line(e, "  It is the wind location/coordinate file: " + folder() + "grid.xy")) << e;
    std::ifstream back(dir_ / "grid.xy");
    // The whole file is read back, because a check made after opening the output would already
    // have emptied the coordinates.
    std::string all((std::istreambuf_iterator<char>(back)), std::istreambuf_iterator<char>());
    EXPECT_EQ(all, pts);
}

TEST_F(WindGrid, CellsOutsideTheWindGridTakeTheAmbientPressureAndAreCountedOnce) {
    // two of five cells beyond x = 200
    const qel::grid_geom g = point_grid({{50, 50}, {150, 60}, {250, 100}, {320, 20}, {100, 100}});
    qel::met_state ms;
    card_grid(ms);
    ms.wnd_dt = 1.0f;
    ms.wnd_file = single_file("wind.txt", 9, 3.0f, 0.0f, 100500.0f);
    qel::met_clock clk;
    // With the ramp at 1 the wind of the file is expected at full strength, 3 m/s.
    clk.ramp = 1.0f;
    qel::windpres_field_init(g, clk, folder(), nullptr, ms);
    const std::string c = console_.str();
    EXPECT_TRUE(has_line(c, "WARNING: Flow cells outside the wind grid: 2")) << c;
    EXPECT_TRUE(has_line(c, "  The wind there is the default wind of 0.00000000 m/s") ||
                has_line(c, "  The wind there is the default wind of " + qel::free_number(0.0f) + " m/s"));
    EXPECT_TRUE(has_line(c, "  The pressure there is " + qel::free_number(101325.0f) + " Pa")) << c;
    EXPECT_FALSE(has_line(c, "  Using nearest neighbor"));
    // Cells 3 and 4, at x = 250 and 320. The other three lie inside and keep the values of the
    // file.
    EXPECT_EQ(ms.wgrid_outside, 2);
    EXPECT_FLOAT_EQ(ms.pressatm(1), 100500.0f);
    EXPECT_FLOAT_EQ(ms.pressatm(3), 101325.0f);
    EXPECT_FLOAT_EQ(ms.pressatm(4), 101325.0f);
    EXPECT_FLOAT_EQ(ms.wndvelx(2), 3.0f);
    EXPECT_FLOAT_EQ(ms.wndvelx(3), 0.0f);
    // a default pressure given on the card is kept
    qel::met_state given;
    card_grid(given);
    given.wnd_dt = 1.0f;
    // Differs from both the file's 100500 and the standard 101325, so the value found in cell 4
    // shows which source was used.
    given.pres_default = 100800.0f;
    given.wnd_file = ms.wnd_file;
    qel::windpres_field_init(g, clk, folder(), nullptr, given);
    EXPECT_FLOAT_EQ(given.pressatm(4), 100800.0f);
}

}  // namespace
