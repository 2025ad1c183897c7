// The boundary block of the settings summary: whole lines, values back in
// the cards' units and frame, overflowing fields as asterisks.
#include "boundary/bnd_summary.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qel {
namespace {

using lines = std::vector<std::string>;

// The flux is held as the total for the whole string in m^3/s, whatever qunits says. The summary
// divides it by the unit factor and, for the per-cell units 0 and 3, by nbcells as well. qangle is
// in degrees in the grid frame. File, path, mode and conveyance coefficient are fixed, so cases
// differ only through the arguments.
bnd_state with_flux(int nbcells, int qunits, float qconst, float qangle) {
    bnd_state bs;
    bs.qstr.resize(1);
    bnd_flux& r = bs.qstr(1);
    r.bidfile = "str.bid";
    r.bidpath = "1";
    r.nbcells = nbcells;
    r.qmode = 1;
    r.qunits = qunits;
    r.qconst = qconst;
    r.qangle = qangle;
    r.convcoef = 0.667f;
    return bs;
}

TEST(BoundarySummary, NoBoundariesAndTheDampingThreshold) {
    bnd_state bs;
    // A damping of 1e-6 counts as off and prints nothing, so only the heading is left; 0.5 lies
    // above the threshold and adds its line.
    bs.veldamp = 1e-6f;
    EXPECT_EQ(bnd_summary_lines(bs, 0.0f), lines{"  Boundaries"});
    bs.veldamp = 0.5f;
    EXPECT_EQ(bnd_summary_lines(bs, 0.0f),
              (lines{"  Boundaries", "    Open WSE Boundary Velocity Damping:  0.500E+00"}));
}

// The printed direction is 90 minus qangle minus the grid angle, with 360 added once if that is
// negative: 90 - 100 - 0 = -10 is shown as 350.
TEST(BoundarySummary, FluxBoundaryInCardUnitsAndCompassDirection) {
    // 2 m^3/s per cell on 10 cells, held as 20 m^3/s for the string.
    EXPECT_EQ(
        bnd_summary_lines(with_flux(10, 0, 20.0f, 100.0f), 0.0f),
        (lines{"  Boundaries", "    Flux Boundary:               1",
               "      Cellstring File:          str.bid", "      Cellstring Path:          1",
               "      Boundary Cells:           10", "      Flux Value:                0.200E+01",
               "      Flux Input Units:          m^3/s/cell", "      Inflow Direction:          350.000 deg",
               "      Conveyance Coefficient:      0.667"}));
    struct flux_case {
        int nbcells, qunits;
        float qconst, qangle, grid_angle;
        // Zero-based index into the returned lines: the heading is 0 and the boundary's title 1,
        // which puts the cell count at 4, the value at 5, the units at 6 and the direction at 7.
        int line;
        std::string expected;
    };
    // The cell count field is two wide, so 120 turns into asterisks. With units 2, 100 ft^3/s for
    // the string comes back undivided, while with units 3 a total of 4 ft^3/s over 4 cells gives 1
    // per cell. For the directions, 90 - 0 - 30 = 60, and 90 - 500 = -410 becomes -50.
    const std::vector<flux_case> cases = {
        {120, 1, 1.0f, 0.0f, 0.0f, 4, "      Boundary Cells:           **"},
        {3, 2, 100.0f * 0.028316848f, 0.0f, 0.0f, 5, "      Flux Value:                0.100E+03"},
        {3, 2, 1.0f, 0.0f, 0.0f, 6, "      Flux Input Units:          ft^3/s/boundary"},
        {4, 3, 4.0f * 0.028316848f, 0.0f, 0.0f, 5, "      Flux Value:                0.100E+01"},
        {4, 3, 1.0f, 0.0f, 0.0f, 6, "      Flux Input Units:          ft^3/s/cell"},
        {3, 1, 1.0f, 0.0f, 30.0f, 7, "      Inflow Direction:           60.000 deg"},
        {3, 1, 1.0f, 500.0f, 0.0f, 7, "      Inflow Direction:          -50.000 deg"},  // one wrap only
    };
    for (const auto& c : cases) {
        const lines l = bnd_summary_lines(with_flux(c.nbcells, c.qunits, c.qconst, c.qangle), c.grid_angle);
        // Leaves the test if the list is too short, since the next line indexes it without a
        // bounds check.
        ASSERT_GT(l.size(), static_cast<std::size_t>(c.line));
        EXPECT_EQ(l[static_cast<std::size_t>(c.line)], c.expected);
    }
}

TEST(BoundarySummary, WaterLevelGradientsTurnBackIntoTheCardFrame) {
    bnd_state bs;
    bs.hstr.resize(3);
    // The count field is wider here than for a flux boundary, so 120 prints in full.
    for (int s = 1; s <= 3; ++s) bs.hstr(s).nbcells = 120;
    bs.hstr(2).wsegradx = 1e-9f;  // not above the threshold: no line
    // This gradient lies along the grid's x axis. With the grid turned by 90 degrees that is the y
    // axis of the card frame, so the value moves to the second column and the first reads zero.
    bs.hstr(3).wsegradx = 1e-8f;
    bs.hstr(3).wsecor = true;
    const lines l = bnd_summary_lines(bs, 90.0f);
    // The third record is written last and takes eight lines, so it can be cut from the end
    // whatever the first two print.
    const lines third(l.end() - 8, l.end());
    EXPECT_EQ(
        third,
        (lines{"    Single Water Level Boundary:  3",
               "      Cellstring File:", "      Cellstring Path:", "      Boundary Cells:              120",
               "      Water Level Value:        0.000 m", "      Water Level Offset:       0.000 m",
               "      Water Level Gradients:     0.00E+00  0.10E-07", "      WSE Forcing Correction:   ON"}));
    // Heading, two records of seven lines, and the third with its extra gradient line. The total
    // would show a gradient line wrongly printed for record 2.
    EXPECT_EQ(l.size(), 1u + 7u + 7u + 8u);
}

TEST(BoundarySummary, TidalRecordsByCorrectionFlagAndStation) {
    bnd_state bs;
    bs.tidestr.resize(2);
    for (int s = 1; s <= 2; ++s) {
        bnd_tide& r = bs.tidestr(s);
        r.nbcells = 5;
        r.nconst = 1;
        r.tcname.assign(1, "M2");
        // Speeds, phases and the incident angle are held in radians; the summary turns them back
        // into degrees.
        r.tcspeed.assign(1, 28.984104f * 0.017453292f);
        r.tcamp.assign(1, 0.5f);
        r.tcphase.assign(1, 10.0f * 0.017453292f);
        r.tcfact.assign(1, 1.0f);
        r.tceqarg.assign(1, 0.0f);
        // Marks an angle that was not given. Record 1 keeps it and so has no incident direction
        // line.
        r.incang = -999.0f;
        r.tstation = "Somewhere";
    }
    bs.tidestr(1).nodalcor = false;  // station name ignored
    // The flag picks the layout: off gives the plain table of speed, amplitude and phase, on gives
    // the station block, whose table adds the name, nodal factor and argument columns.
    bs.tidestr(2).nodalcor = true;
    // A quarter turn in the grid frame, which reads 90 - 90 - 0 = 0 degrees as a direction.
    bs.tidestr(2).incang = 0.5f * 3.14159265f;
    const lines l = bnd_summary_lines(bs, 0.0f);
    const lines expected = {"  Boundaries",
                            "    Harmonic Boundary:          1",
                            "      Cellstring File:",
                            "      Cellstring Path:",
                            "      Boundary Cells:              5",
                            "      Water Level Offset:       0.000 m",
                            "      Number of Harmonics:        1",
                            "      ID    Speed     Amplitude  Phase",
                            "           [deg/hr]      [m]     [deg]",
                            "       1   28.98410    0.500     10.00",
                            "      WSE Forcing Correction:   OFF",
                            "      Tidal Station Boundary:    2",
                            "      Station Name:             Somewhere",
                            "      Cellstring File:",
                            "      Cellstring Path:",
                            "      Boundary Cells:              5",
                            "      Water Level Offset:       0.000 m",
                            "      Incident Direction:         0.000 deg",
                            "      Number of Constituents:        1",
                            "      ID  Name   Speed     Amplitude  Phase   Nodal Factor  Eq. Arg.",
                            "                [deg/hr]      [m]     [deg]       [-]        [deg]",
                            "       1  M2     28.98410    0.500     10.00     1.000        0.00",
                            "      WSE Forcing Correction:   OFF"};
    EXPECT_EQ(l, expected);
}

TEST(BoundarySummary, NestedBoundaryParentDateProjectionAndOutputFile) {
    bnd_state bs;
    bs.nparsim = 1;
    bs.parsim.resize(1);
    parent_sim& p = bs.parsim(1);
    p.ctlfile = "parent.cmcards";
    p.pgridfile = "parent.tel";
    p.pwsefile = "p_wse.h5";
    // An empty path leaves out the Path line under WSE Input. The output name below is instead
    // split after its backslash into a file and a path.
    p.pwsepath = "";
    p.pstartday = 0.5;    // day 0 is 1899-12-30
    p.pproj.hsystem = 1;  // UTM
    p.pproj.hdatum = 1;
    // Zone 0 prints no zone line, even though the system is UTM.
    p.pproj.hzone = 0;
    p.pproj.hunits = 2;
    bs.nesthstr.resize(1);
    bnd_nestwse& r = bs.nesthstr(1);
    r.nbcells = 4;
    // One-based index into parsim; the chosen parent's lines are printed inside this boundary's
    // block.
    r.iparent = 1;
    r.wseout = true;
    r.wseoutfile = "out\\wse1.tsd";
    r.torder = 3;
    const lines l = bnd_summary_lines(bs, 0.0f);
    const lines expected = {"  Boundaries",
                            "    Nested Water Level Boundary:  1",
                            "      Cellstring File:",
                            "      Cellstring Path:",
                            "      Boundary Cells:                4",
                            "      Temporal Interp Order:     3  (quadratic)",
                            "      Parent Simulation:        1",
                            "        Control File:           parent.cmcards",
                            "        Grid File:              parent.tel",
                            "        WSE Input:",
                            "          File:                 p_wse.h5",
                            "        WSE Output:             ON",
                            "          File:                 wse1.tsd",
                            "          Path:                 out\\",
                            "        Start Date and Time:    1899-12-30 12:00:00 UTC",
                            "        Horizontal Projection",
                            "          Coordinate System:    UTM",
                            "          Datum:                NAD83",
                            "          Units:                METERS"};
    EXPECT_EQ(l, expected);
}

TEST(BoundarySummary, DatabaseTableMeansAreVectorMeans) {
    bnd_state bs;
    bs.tdbhstr.resize(1);
    bnd_tdbwse& r = bs.tdbhstr(1);
    r.nbcells = 1;
    r.ntdbc = 1;
    r.tdbdbname.assign(1, "K1");
    r.tdbspeed.assign(1, 15.041069f * 0.017453292f);
    r.tdbfact.assign(1, 1.0f);
    r.tdbeqarg.assign(1, 0.0f);
    r.tdbamp.resize(1, 1, 0.25f);
    r.tdbphase.resize(1, 1, -0.5f);
    const lines l = bnd_summary_lines(bs, 0.0f);
    ASSERT_GE(l.size(), 11u);
    EXPECT_EQ(l[5], "      Number of Constituents:    1");
    // Amplitude and phase take three columns each. With one cell the three phases mean the same
    // angle, but the vector mean comes out between 0 and 360: -0.5 rad is -28.65 degrees, and
    // -28.65 + 360 = 331.35 prints as 331.4.
    EXPECT_EQ(l[10], "       1  K1     15.04107  0.250 0.250 0.250  -28.6 -28.6 331.4  1.000    0.00");
    EXPECT_EQ(l.back(), "        Units:                  METERS");
    // Counted from the back, because the projection closes the block.
    EXPECT_EQ(l[l.size() - 3], "      Tidal Database Horizontal Projection");
}

}  // namespace
}  // namespace qel
