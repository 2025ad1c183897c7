// A parent simulation of this model: its card file and its grid.
#include "boundary/parent_grid.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "boundary/bnd_records.hpp"
#include "boundary_test_support.hpp"
#include "control/time_calendar.hpp"
#include "nest_fixture.hpp"

namespace qel {
namespace {

using bndtest::fatal_text;
using bndtest::temp_dir;

// The record comes from parent_sim_add, so it starts with the same defaults as one the model adds
// itself. It is returned by value because the bnd_state that holds it ends with this function.
parent_sim fresh_parent(const std::string& ctl) {
    bnd_state bs;
    parent_sim_add(bs);
    parent_sim p = bs.parsim(1);
    p.ctlfile = ctl;
    return p;
}

// A default proj_record counts as local: FailuresNameTheirCause pairs it with utm_proj() and gets
// the message for a child with a local projection.
proj_record local_proj() {
    return proj_record{};
}

proj_record utm_proj() {
    proj_record p;
    p.hdatum = 1;
    p.hsystem = 1;
    p.hzone = 18;
    return p;
}

// With no solution cards, the files are looked for beside the card file under its stem:
// run1.qecards gives run1_wse.h5 and run1_vel.h5. Both are written empty, so this step can only
// depend on their being there, not on their contents. The dataset paths begin with "Simulation"
// when no label card is given.
TEST(ParentCardFile, WithoutGridCardsKeepsTheBlocksGridAndAZeroFrame) {
    temp_dir d("parentctl");
    d.write("run1_wse.h5", "");
    d.write("run1_vel.h5", "");
    parent_sim p = fresh_parent(d.write("run1.qecards", "QEL_VERSION 4.1\nEND_PARAMETERS\n"));
    p.pgridfile = "given.h5";
    p.pvel = true;  // a boundary takes the velocities
    const double day = parent_ctl_read(local_proj(), p);
    // Without a start card the result is the bnd_unset marker, compared exactly because it is no
    // computed day.
    EXPECT_EQ(day, bnd_unset);
    EXPECT_EQ(p.pgridfile, "given.h5");
    EXPECT_EQ(p.pxorig, 0.0f);
    EXPECT_EQ(p.pyorig, 0.0f);
    EXPECT_EQ(p.pangle, 0.0f);
    EXPECT_FALSE(p.ptel);
    EXPECT_EQ(p.pwsefile, d.file("run1_wse.h5"));
    EXPECT_EQ(p.pvelfile, d.file("run1_vel.h5"));
    EXPECT_EQ(p.pwsepath, "Simulation/Water_Elevation");
    EXPECT_EQ(p.pvelpath, "Simulation/Current_Velocity");
}

// Bare file names are completed with the card file's folder, while the CellTypes path stays as
// written because it points inside the grid file. The quotes keep the space in the label, which
// becomes the first part of both dataset paths. A card the reader does not know is passed over.
TEST(ParentCardFile, GridFrameFilesAndLabel) {
    temp_dir d("parentctl");
    d.write("run1_sol.h5", "");
    parent_sim p = fresh_parent(d.write("run1.qecards",
                                        "! a comment line\n"
                                        "SIMULATION_LABEL 'Big Bay'\n"
                                        "GRID_FILE parent_grid.h5\n"
                                        "GRID_CELL_TYPES Grid/PROPERTIES/CellTypes\n"
                                        "GRID_ORIENTATION 30\n"
                                        "GRID_ORIGIN_X 1000\n"
                                        "GRID_ORIGIN_Y 2 km\n"
                                        "SOME_OTHER_CARD 5\n"
                                        "END_PARAMETERS\n"));
    p.pvel = true;  // a boundary takes the velocities
    parent_ctl_read(local_proj(), p);
    EXPECT_EQ(p.pgridfile, d.file("parent_grid.h5"));
    EXPECT_EQ(p.pcelltypes, "Grid/PROPERTIES/CellTypes");
    // GRID_ORIENTATION turns the opposite way to pangle and the result is brought into 0 to 360:
    // 30 becomes 360 - 30 = 330.
    EXPECT_FLOAT_EQ(p.pangle, 330.0f);
    EXPECT_FLOAT_EQ(p.pxorig, 1000.0f);
    // The unit after the number is applied, so 2 km is stored as 2000 m; the plain 1000 above is
    // taken as metres.
    EXPECT_FLOAT_EQ(p.pyorig, 2000.0f);
    // only the _sol file: both quantities from it
    EXPECT_EQ(p.pwsefile, d.file("run1_sol.h5"));
    EXPECT_EQ(p.pvelfile, d.file("run1_sol.h5"));
    EXPECT_EQ(p.pwsepath, "Big Bay/Water_Elevation");
    EXPECT_EQ(p.pvelpath, "Big Bay/Current_Velocity");
}

// None of the named files is created here, yet the call returns: files named by a card are not
// checked for existence at this stage, unlike those searched for by stem. A name that already has
// a folder stays unchanged, and a bare one gets the card file's folder. The velocity file is taken
// from its card even though pvel is not set.
TEST(ParentCardFile, NamedFilesWithAFolderAreKeptAndTelescopingIsSeen) {
    temp_dir d("parentctl");
    parent_sim p = fresh_parent(d.write("run1.qecards",
                                        "TELESCOPING /data/g/parent.tel\n"
                                        "GLOBAL_WATER_LEVEL_OUTPUT out_wse.h5\n"
                                        "VEL_OUT_FILE /elsewhere/out_vel.h5\n"));
    parent_ctl_read(local_proj(), p);
    EXPECT_TRUE(p.ptel);
    EXPECT_EQ(p.pgridfile, "/data/g/parent.tel");
    EXPECT_EQ(p.pwsefile, d.file("out_wse.h5"));
    EXPECT_EQ(p.pvelfile, "/elsewhere/out_vel.h5");
}

struct start_case {
    const char* cards;
    double day;  // bnd_unset: none
};

TEST(ParentCardFile, StartDayOfTheDateCards) {
    // STARTING_JDATE is a two-digit year followed by the day of the year: 98123 is day 123 of
    // 1998, and 31 + 28 + 31 + 30 = 120 days end April, so it is 3 May. Year 20 is read as 2020
    // and 21 as 1921, which pins the change of century between them. The date alone gives no
    // start; the hour card completes it, even when the hour is 0. With two full date cards the
    // later one wins.
    const start_case cases[] = {
        {"STARTING_DATE_TIME 2008-02-29 06:30:00\n", julian_date(2008, 2, 29, 6, 30, 0)},
        {"STARTING_JDATE 98123\nSTARTING_JDATE_HOUR 6\n", julian_date(1998, 5, 3, 6, 0, 0)},
        {"STARTING_JDATE 20015\nSTARTING_JDATE_HOUR 0\n", julian_date(2020, 1, 15, 0, 0, 0)},
        {"STARTING_JDATE 21015\nSTARTING_JDATE_HOUR 12\n", julian_date(1921, 1, 15, 12, 0, 0)},
        {"STARTING_JDATE 98123\n", bnd_unset},
        {"START_DATE_TIME 2001-01-01 00:00:00\nSTARTING_DATE_TIME 2002-01-01 00:00:00\n",
         julian_date(2002, 1, 1, 0, 0, 0)},
    };
    for (const start_case& c : cases) {
        temp_dir d("parentctl");
        // The cards name no solution file, so this one must exist or the call would end the run
        // before returning a day.
        d.write("p_sol.h5", "");
        parent_sim p = fresh_parent(d.write("p.qecards", c.cards));
        // The tolerance is in days: 1e-6 is about 0.09 s, well below the one-second steps of the
        // date cards.
        EXPECT_NEAR(parent_ctl_read(local_proj(), p), c.day, 1e-6) << c.cards;
    }
}

TEST(ParentCardFile, FailuresNameTheirCause) {
    temp_dir d("parentctl");
    EXPECT_EQ(fatal_text([&] {
                  parent_sim p = fresh_parent(d.file("none.qecards"));
                  parent_ctl_read(local_proj(), p);
              }),
              "ERROR: Could not find parent control file:\n" + d.file("none.qecards"));
    // No solution file exists for the stem "a", so both names tried are reported, _wse before
    // _sol.
    EXPECT_EQ(fatal_text([&] {
                  parent_sim p = fresh_parent(d.write("a.qecards", "GRID_FILE g.h5\n"));
                  parent_ctl_read(local_proj(), p);
              }),
              "ERROR: Could not find parent wse solution file:\n" + d.file("a_wse.h5") + "\n  nor " +
                  d.file("a_sol.h5"));
    // A parent without velocity output serves a child that takes its levels
    // alone; one whose velocities a boundary takes names the file it lacks.
    d.write("b_wse.h5", "");
    // b_wse.h5 settles the water levels, so the call gets as far as the velocities; with pvel set,
    // their absence is fatal.
    EXPECT_EQ(fatal_text([&] {
                  parent_sim p = fresh_parent(d.write("b.qecards", "GRID_FILE g.h5\n"));
                  p.pvel = true;
                  parent_ctl_read(local_proj(), p);
              }),
              "ERROR: Could not find parent velocity solution file:\n" + d.file("b_vel.h5") + "\n  nor " +
                  d.file("b_sol.h5"));
    {
        // Uses the card file written by the block above, so the two must stay in this order. Only
        // pvel differs: left unset, the missing velocity file is accepted.
        parent_sim p = fresh_parent(d.file("b.qecards"));
        EXPECT_NO_THROW(parent_ctl_read(local_proj(), p));
        EXPECT_EQ(p.pwsefile, d.file("b_wse.h5"));
    }
    // Lets every "c" case below find its solution file, so that the projections alone decide the
    // outcome.
    d.write("c_sol.h5", "");
    // A child in UTM with a parent card file without projection: the parent is local.
    EXPECT_EQ(fatal_text([&] {
                  parent_sim p = fresh_parent(d.write("c.qecards", "GRID_FILE g.h5\n"));
                  parent_ctl_read(utm_proj(), p);
              }),
              "ERROR: If the child QEL-Flow simulation does not have a local projection\n"
              "  then the parent QEL-Flow simulation must also have a non-local projection.");
    // ... unless the PARENT block gave a projection.
    EXPECT_EQ(fatal_text([&] {
                  // c.qecards is still there from the case before. fatal_text returns "no error"
                  // when the call comes back normally, so this case expects success.
                  parent_sim p = fresh_parent(d.file("c.qecards"));
                  p.pproj = utm_proj();
                  parent_ctl_read(utm_proj(), p);
              }),
              "no error");
    // The opposite mix: a local child cannot be placed in a parent with a map projection, even one
    // given in the PARENT block.
    EXPECT_EQ(fatal_text([&] {
                  parent_sim p = fresh_parent(d.file("c.qecards"));
                  p.pproj = utm_proj();
                  parent_ctl_read(local_proj(), p);
              }),
              "ERROR: If the child QEL-Flow simulation has a local projection\n"
              "  then the Parent QEL-Flow Simulatation must also have a local projection\n"
              "  either in the parent or child QEL-Flow card files.");
    // An hour card with no date before it has nothing to complete.
    EXPECT_NE(fatal_text([&] {
                  // There is no solution file for the stem "e" either, but the message is about
                  // the hour card: the cards are judged before the solution files are looked for.
                  parent_sim p = fresh_parent(d.write("e.qecards", "STARTING_JDATE_HOUR 6\n"));
                  parent_ctl_read(local_proj(), p);
              }).find("No STARTING_JDATE or start date card comes before it"),
              std::string::npos);
}

// After the cell number, centre and sizes, a row lists eight neighbour numbers, two for each of
// the four sides, and then the depth. Zeros mean no neighbour and are dropped when the list is
// packed, so pside has to record which side each remaining one came from.
TEST(ParentTextGrid, NeighboursArePackedWithTheirSides) {
    temp_dir d("parentgrid");
    const std::string file = d.write("p.tel",
                                     "telescoping grid\n"
                                     "0 0 0 3\n"
                                     "1 5 5 10 10 0 0 12 0 0 0 15 16 -4.5\n"
                                     "2 15 5 10 10 3 0 0 0 0 0 1 0 -999\n"
                                     "3 15 15 10 10 0 0 0 0 2 0 0 0 -2\n");
    parent_grid pg;
    // Cell numbers above the cell count are refused...
    EXPECT_NE(
        fatal_text([&] { parent_grid_read_text(file, pg); }).find("neighbour 12 is not a cell of the grid"),
        std::string::npos);
    const std::string ok = d.write("q.tel",
                                   "telescoping grid\n"
                                   "0 0 0 3\n"
                                   "1 5 5 10 10 0 0 2 0 0 0 3 3 -4.5\n"
                                   "2 15 5 10 10 3 0 0 0 0 0 1 0 -999\n"
                                   "3 15 15 10 10 0 0 0 0 2 0 0 0 -2\n");
    // Reads into the same pg that the refused file was given, so a failed read must not spoil the
    // next one.
    parent_grid_read_text(ok, pg);
    ASSERT_EQ(pg.pncells, 3);
    EXPECT_EQ(pg.pncface(1), 3);
    // Cell 1 lists 0 0, 2 0, 0 0, 3 3: neighbour 2 stands in the second pair and cell 3 fills both
    // places of the fourth. This packs to 2, 3, 3 with sides 2, 4, 4; the repeated cell is kept as
    // two faces.
    EXPECT_EQ((std::vector<int>{pg.pnbr(1, 1), pg.pnbr(2, 1), pg.pnbr(3, 1)}), (std::vector<int>{2, 3, 3}));
    EXPECT_EQ((std::vector<int>{pg.pside(1, 1), pg.pside(2, 1), pg.pside(3, 1)}),
              (std::vector<int>{2, 4, 4}));
    EXPECT_EQ(pg.pflag(1), 1);
    // Cell 2 has the depth -999, which marks it inactive, so 2 of the 3 cells count as active.
    EXPECT_EQ(pg.pflag(2), 0);
    EXPECT_EQ(pg.pnactive, 2);
    EXPECT_FLOAT_EQ(pg.px(3), 15.0f);
    EXPECT_FLOAT_EQ(pg.py(3), 15.0f);
}

TEST(ParentTextGrid, MalformedFilesEndTheRun) {
    temp_dir d("parentgrid");
    parent_grid pg;
    EXPECT_EQ(fatal_text([&] { parent_grid_read_text(d.file("none.tel"), pg); }),
              "ERROR: Could not find parent grid:\n" + d.file("none.tel") +
                  "\n   Make sure path is assigned to parent grid.");
    // Seven of the eight neighbour places of cell 1 are filled, one more than the packed list may
    // hold.
    const std::string seven =
        d.write("s.tel", "t\n0 0 0 2\n1 5 5 10 10 2 2 2 2 2 2 2 0 -1\n2 15 5 10 10 1 0 0 0 0 0 0 0 -1\n");
    EXPECT_NE(fatal_text([&] { parent_grid_read_text(seven, pg); }).find("Cell 1 has more than 6 neighbours"),
              std::string::npos);
    // The header announces two cells but only one row follows, so the file ends early.
    const std::string short_file = d.write("t.tel", "t\n0 0 0 2\n1 5 5 10 10 0 0 0 0 0 0 0 0 -1\n");
    EXPECT_NE(fatal_text([&] { parent_grid_read_text(short_file, pg); }).find("Cell 2 of 2 is missing"),
              std::string::npos);
}

// Cells are numbered along each row, then row by row: 1 to 3 in the lower row and 4 to 6 in the
// upper. Neighbours stand in the fixed order up, right, down, left, with 0 where the grid ends.
TEST(ParentModelDataGrid, CellsRowByRowWithoutWrappingNeighbours) {
    temp_dir d("parentgrid");
    const std::string file = d.file("g.h5");
    nesttest::write_parent_grid(file, {10, 20, 30}, {4, 6}, {1, 1, 1, 0, 1, 2});
    parent_grid pg;
    parent_grid_read_kolf(file, "Grid/PROPERTIES/CellTypes", pg);
    ASSERT_EQ(pg.pncells, 6);
    const auto nbr = [&](int c) {
        return std::vector<int>{pg.pnbr(1, c), pg.pnbr(2, c), pg.pnbr(3, c), pg.pnbr(4, c)};
    };
    EXPECT_EQ(nbr(2), (std::vector<int>{5, 3, 0, 1}));
    EXPECT_EQ(nbr(6), (std::vector<int>{0, 0, 3, 5}));
    // the ends of a row: no neighbour in the next or previous row
    EXPECT_EQ(nbr(3), (std::vector<int>{6, 0, 0, 2}));
    EXPECT_EQ(nbr(4), (std::vector<int>{0, 5, 1, 0}));
    // Cell 4 has only two neighbours, but all four places count here because zeros keep their
    // position, unlike in the packed text grid.
    EXPECT_EQ(pg.pncface(4), 4);
    EXPECT_FLOAT_EQ(pg.px(1), 5.0f);
    EXPECT_FLOAT_EQ(pg.px(2), 20.0f);
    // The file stores running sums of the widths, 10, 30 and 60, so cell 3 spans 30 to 60, with
    // its centre at 45 and a width of 30.
    EXPECT_FLOAT_EQ(pg.px(3), 45.0f);
    EXPECT_FLOAT_EQ(pg.pdx(3), 30.0f);
    EXPECT_FLOAT_EQ(pg.py(4), 7.0f);
    EXPECT_FLOAT_EQ(pg.pdy(4), 6.0f);
    // Type 0 is inactive and a type other than 1 still counts as active: cell 6 has type 2, which
    // leaves 5 active cells of 6.
    EXPECT_EQ((std::vector<int>{pg.pflag(4), pg.pflag(6)}), (std::vector<int>{0, 1}));
    EXPECT_EQ(pg.pnactive, 5);
}

TEST(ParentModelDataGrid, ASizeThatDoesNotMatchCellTypesEndsTheRun) {
    temp_dir d("parentgrid");
    const std::string file = d.file("g.h5");
    // Five types for 3 x 2 = 6 cells; the message gives all three sizes so that the wrong one can
    // be found.
    nesttest::write_parent_grid(file, {10, 20, 30}, {4, 6}, {1, 1, 1, 1, 1});
    parent_grid pg;
    EXPECT_EQ(fatal_text([&] { parent_grid_read_kolf(file, "Grid/PROPERTIES/CellTypes", pg); }),
              "ERROR: Could not read parent grid: " + file +
                  "\n  The grid's size does not match its CellTypes\n  CellTypes: 5, CoordsI: 3, CoordsJ: 2");
    EXPECT_NE(fatal_text([&] { parent_grid_read_kolf(file, "", pg); }).find("names no GRID_CELL_TYPES"),
              std::string::npos);
    // The path is split at its last slash: the part before it is opened as a group, and that group
    // is what the message names.
    EXPECT_NE(fatal_text([&] {
                  parent_grid_read_kolf(file, "Grid/NOPE/CellTypes", pg);
              }).find("Could not open group Grid/NOPE/"),
              std::string::npos);
}

}  // namespace
}  // namespace qel
