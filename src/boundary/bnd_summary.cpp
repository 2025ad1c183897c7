/*
 * Turns the stored boundary records into the text lines of the setup report. bnd_summary_lines
 * walks the boundary strings, and the record type of each picks the function that appends its
 * lines to one shared list; bnd_summary prints the result. The records hold values in internal
 * units and partly in grid axes, so the functions convert them back to what a user wrote or
 * expects to read: card flux units, degrees, compass directions. Labels and number widths are
 * fixed, since the columns line up only through them.
 */
#include "boundary/bnd_summary.hpp"

#include <cmath>

#include "boundary/bnd_kinds.hpp"
#include "boundary/boundary_cards.hpp"
#include "control/fixed_format.hpp"
#include "control/math_constants.hpp"
#include "control/messages.hpp"
#include "control/text_utils.hpp"
#include "control/time_calendar.hpp"
#include "numerics/series_utils.hpp"

namespace qel {

namespace {

// Cubic metres in one cubic foot. Used as a divisor here, to go from stored m^3/s back to ft^3/s.
constexpr float ft3_to_m3 = 0.028316848f;

using lines_t = std::vector<std::string>;

// An owned copy without the outer blanks, so that it can be joined to a label with +.
std::string text(std::string_view t) {
    return std::string(text_trimmed(t));
}
std::string on_off(bool on) {
    return on ? "ON" : "OFF";
}
std::string gradient_pair(float gx, float gy) {
    return " " + format_e(gx, 9, 2) + " " + format_e(gy, 9, 2);
}

// Works for any record that has name, bidfile and bidpath. A blank name drops its line, while the
// file and path lines are always written, even when they are blank.
template <class Rec>
void string_lines(lines_t& out, const Rec& r) {
    if (!text(r.name).empty()) out.push_back("      Name:                     " + text(r.name));
    out.push_back("      Cellstring File:          " + text(r.bidfile));
    out.push_back("      Cellstring Path:          " + text(r.bidpath));
}

// Stored gradients (grid axes) turned back into the card frame.
std::string card_gradients(float gx, float gy, float grid_angle) {
    // Rotates by minus the grid angle. With a grid angle of 90 degrees, s is -1 and c about 0, so
    // stored gradients (1e-5, 0) come out as (0, 1e-5): the grid's x axis points along the card's
    // y axis.
    const float a = -grid_angle * deg2rad_f;
    const float s = std::sin(a), c = std::cos(a);
    float gxc = gx * c + gy * s;
    float gyc = gy * c - gx * s;
    // Clears rounding residue. In the 90 degree case the float cosine is not exactly zero and
    // leaves about 4e-13, which would otherwise be printed as a gradient.
    if (std::fabs(gxc) < 1e-10f) gxc = 0.0f;
    if (std::fabs(gyc) < 1e-10f) gyc = 0.0f;
    return gradient_pair(gxc, gyc);
}

// Decides whether gradient lines are written at all. One component above 1e-9 is enough, and the
// sign does not matter.
bool has_gradient(float gx, float gy) {
    return std::fabs(gx) > 1e-9f || std::fabs(gy) > 1e-9f;
}

void flux_lines(lines_t& out, int n, const bnd_flux& r, float grid_angle) {
    out.push_back("    Flux Boundary:              " + format_i(n, 2));
    string_lines(out, r);
    out.push_back("      Boundary Cells:           " + format_i(r.nbcells, 2));
    // Mode 2 is a discharge series, for which the file, path and number of points are shown. Any
    // other mode is reported as one constant value.
    if (r.qmode == 2) {
        out.push_back("      Flux Data File:           " + text(r.qfile));
        out.push_back("      Flux Data Path:           " + text(r.qpath));
        out.push_back("      Flux Data Points:         " + format_i(r.ncurve, 6));
    } else {
        // Back into the card's units.
        const float nb = static_cast<float>(r.nbcells);
        // The stored constant is the total for the whole boundary in m^3/s, so the divisor undoes
        // the unit. With 10 cells and unit 0, a stored 50 prints as 5 per cell. With unit 3, a
        // stored 0.28316848 is divided by 10 * 0.028316848 and prints as 1. Unit 1 keeps the
        // divisor 1.
        float div = 1.0f;
        if (r.qunits == 0) div = nb;
        if (r.qunits == 2) div = ft3_to_m3;
        if (r.qunits == 3) div = nb * ft3_to_m3;
        out.push_back("      Flux Value:               " + format_e(r.qconst / div, 10, 3));
    }
    // The codes are those that the flux block of the control file yields; the default unit 0 is
    // per cell, not per boundary.
    switch (r.qunits) {
        case 0:
            out.push_back("      Flux Input Units:          m^3/s/cell");
            break;
        case 1:
            out.push_back("      Flux Input Units:          m^3/s/boundary");
            break;
        case 2:
            out.push_back("      Flux Input Units:          ft^3/s/boundary");
            break;
        case 3:
            out.push_back("      Flux Input Units:          ft^3/s/cell");
            break;
        // An unknown code leaves out the units line and nothing else.
        default:
            break;
    }
    // qangle is already in degrees, so it goes into bnd_compass without the factor that the
    // incident direction of a tide needs.
    out.push_back("      Inflow Direction:         " + format_f(bnd_compass(r.qangle, grid_angle), 8, 3) +
                  " deg");
    out.push_back("      Conveyance Coefficient:   " + format_f(r.convcoef, 8, 3));
}

// One record type serves three headings. Without nodal correction it is a harmonic boundary; with
// it, a tidal boundary, or a station boundary when a station name is present.
void tide_lines(lines_t& out, int n, const bnd_tide& r, float grid_angle) {
    // A station name counts only together with the nodal correction; a harmonic boundary never
    // shows one.
    const bool station = r.nodalcor && !text_trimmed(r.tstation).empty();
    if (!r.nodalcor)
        out.push_back("    Harmonic Boundary:         " + format_i(n, 2));
    else if (!station)
        out.push_back("    Tidal Boundary:            " + format_i(n, 2));
    else {
        out.push_back("      Tidal Station Boundary:   " + format_i(n, 2));
        out.push_back("      Station Name:             " + text(r.tstation));
    }
    string_lines(out, r);
    out.push_back("      Boundary Cells:         " + format_i(r.nbcells, 6));
    out.push_back("      Water Level Offset:     " + format_f(r.wseoff, 7, 3) + " m");
    const bool grad = has_gradient(r.wsegradx, r.wsegrady);
    // These are the components along the grid axes, as stored. The line written after the
    // constituent table shows the same gradients turned into the card frame.
    if (grad) out.push_back("      Water Level Gradients:  " + gradient_pair(r.wsegradx, r.wsegrady));
    // A value of -900 or lower marks a direction that was not given, and the line is left out. The
    // angle is in radians, so a real direction is nowhere near that mark.
    if (r.incang > -900.0f)
        out.push_back("      Incident Direction:       " +
                      format_f(bnd_compass(r.incang * rad2deg_f, grid_angle), 7, 3) + " deg");
    // The harmonic table has no names, nodal factors or equilibrium arguments. Speeds and phases
    // are stored in radians and shown in degrees.
    if (!r.nodalcor) {
        out.push_back("      Number of Harmonics:   " + format_i(r.nconst, 6));
        out.push_back("      ID    Speed     Amplitude  Phase");
        out.push_back("           [deg/hr]      [m]     [deg]");
        // Constituents are numbered from 1, both in the accessors and in the printed ID.
        for (int k = 1; k <= r.nconst; ++k)
            out.push_back("      " + format_i(k, 2) + "  " + format_f(r.tcspeed(k) * rad2deg_f, 9, 5) + "  " +
                          format_f(r.tcamp(k), 7, 3) + "  " + format_f(r.tcphase(k) * rad2deg_f, 8, 2));
    } else {
        out.push_back("      Number of Constituents:   " + format_i(r.nconst, 6));
        out.push_back("      ID  Name   Speed     Amplitude  Phase   Nodal Factor  Eq. Arg.");
        out.push_back("                [deg/hr]      [m]     [deg]       [-]        [deg]");
        for (int k = 1; k <= r.nconst; ++k) {
            std::string name = r.tcname(k);
            // Pads short names with blanks and cuts long ones to six characters, so that the
            // number columns stay under their headings.
            name.resize(6, ' ');
            out.push_back("      " + format_i(k, 2) + "  " + name + format_f(r.tcspeed(k) * rad2deg_f, 9, 5) +
                          "  " + format_f(r.tcamp(k), 7, 3) + "  " +
                          format_f(r.tcphase(k) * rad2deg_f, 8, 2) + "   " + format_f(r.tcfact(k), 7, 3) +
                          "    " + format_f(r.tceqarg(k) * rad2deg_f, 8, 2));
        }
    }
    if (grad)
        out.push_back("      Water Level Gradients:   " + card_gradients(r.wsegradx, r.wsegrady, grid_angle));
    out.push_back("      WSE Forcing Correction:   " + on_off(r.wsecor));
}

void wse_lines(lines_t& out, int n, const bnd_wse& r, float grid_angle) {
    out.push_back("    Single Water Level Boundary: " + format_i(n, 2));
    string_lines(out, r);
    out.push_back("      Boundary Cells:           " + format_i(r.nbcells, 6));
    // The file name is the only sign of a curve: a blank one means that the constant level
    // applies.
    const bool curve = !text_trimmed(r.wsefile).empty();
    // A constant has no points and no interpolation order, so those lines appear for a curve only.
    if (!curve) {
        out.push_back("      Water Level Value:      " + format_f(r.wseconst, 7, 3) + " m");
    } else {
        out.push_back("      Water Level Data File:    " + text(r.wsefile));
        if (!text_trimmed(r.wsepath).empty())
            out.push_back("      Water Level Data Path:    " + text(r.wsepath));
        out.push_back("      Water Level Data Points: " + format_i(r.ncurve, 6));
        out.push_back("      Temporal Interp Order:" + format_i(r.torder, 6));
    }
    out.push_back("      Water Level Offset:     " + format_f(r.wseoff, 7, 3) + " m");
    // Shown in the card frame only, unlike the tide block, which also lists the grid-axis
    // components.
    if (has_gradient(r.wsegradx, r.wsegrady))
        out.push_back("      Water Level Gradients:   " + card_gradients(r.wsegradx, r.wsegrady, grid_angle));
    out.push_back("      WSE Forcing Correction:   " + on_off(r.wsecor));
}

// File, path, points and smoothing of a per-cell series; `pad` is the
// label width of the smoothing lines.
void series_block(lines_t& out, const std::string& file, const std::string& path,
                  const std::string& points_label, int npts, int titer, int twidth, int siter, int swidth,
                  const std::string& iter_label, const std::string& width_label) {
    // The file line is always written, the path line only when there is a path. The same two
    // labels then serve the temporal and the spatial smoothing, told apart by the headings between
    // them.
    out.push_back("        File:                   " + text(file));
    if (!text_trimmed(path).empty()) out.push_back("        Path:                   " + text(path));
    out.push_back(points_label + format_i(npts, 6));
    out.push_back("        Temporal Smothing:");
    out.push_back(iter_label + format_i(titer, 6));
    out.push_back(width_label + format_i(twidth, 6));
    out.push_back("        Spatial Smothing:");
    out.push_back(iter_label + format_i(siter, 6));
    out.push_back(width_label + format_i(swidth, 6));
}

// Both widths of smoothing labels exist because this block and the combined one below align their
// numbers in different columns; the labels are therefore passed in.
void mwse_lines(lines_t& out, int n, const bnd_mwse& r) {
    out.push_back("    Multiple Water Level Boundary: " + format_i(n, 2));
    string_lines(out, r);
    out.push_back("      Boundary Cells:           " + format_i(r.nbcells, 6));
    out.push_back("      WSE Data:");
    series_block(out, r.wsefile, r.wsepath, "        Data Points:            ", r.ncurve, r.tsiter, r.tswidth,
                 r.ssiter, r.sswidth, "          Iterations:          ", "          Width:               ");
}

void mwsevel_lines(lines_t& out, int n, const bnd_mwsevel& r) {
    out.push_back("    Multiple Water Level and Velocity Boundary: " + format_i(n, 2));
    string_lines(out, r);
    out.push_back("      Boundary Cells:           " + format_i(r.nbcells, 6));
    // Shared by the two series_block calls, so that the water level part and the velocity part
    // line up with each other.
    const std::string steps = "        Time Steps:           ", iter = "          Iterations:       ",
                      width = "          Width:            ";
    out.push_back("      WSE Data:");
    series_block(out, r.wsefile, r.wsepath, steps, r.ncurve, r.tsiter, r.tswidth, r.ssiter, r.sswidth, iter,
                 width);
    out.push_back("      Velocity Data:");
    // The velocity series has its own point count and its own smoothing settings, the fields that
    // start with v. It need not match the water level series.
    series_block(out, r.velfile, r.velpath, steps, r.nvcurve, r.vtsiter, r.vtswidth, r.vssiter, r.vsswidth,
                 iter, width);
}

// The projection lines, each label `indent` + name padded to 32 columns.
void projection_lines(lines_t& out, const proj_record& p, const std::string& indent) {
    // The 32 columns include the indent, so the values start in the same column for a nested
    // boundary (indent 10) and a database boundary (indent 8). The longest label needs 28 with the
    // deeper indent, so none is cut.
    const auto label = [&](const std::string& name) {
        std::string l = indent + name;
        l.resize(32, ' ');
        return l;
    };
    out.push_back(label("Coordinate System:") + text(proj_name(hsystem_names, p.hsystem)));
    // System 22 is printed without datum and zone. For the others the zone line also drops out
    // when the zone is 0, and the units line is written in either case.
    if (p.hsystem != 22) {
        out.push_back(label("Datum:") + text(proj_name(hdatum_names, p.hdatum)));
        if (p.hzone != 0) out.push_back(label("Zone:") + format_i(p.hzone, 4));
    }
    out.push_back(label("Units:") + text(proj_name(hunits_names, p.hunits)));
}

// File and folder lines of a nested boundary's output file.
void output_file_lines(lines_t& out, const std::string& name) {
    // The name is split so that the folder gets a line of its own, and only when there is one. The
    // file line joins base and extension with a dot again.
    const path_parts p = split_path(name);
    out.push_back("          File:                 " + text(p.base) + "." + text(p.extension));
    if (!text_trimmed(p.folder).empty()) out.push_back("          Path:                 " + text(p.folder));
}

// At least two digits with a leading zero, so month 7 gives "07" in the date and time.
std::string two(int v) {
    return format_i(v, 2, 2);
}

// Serves both nested record types. The vel flag chooses headings and parent inputs at run time,
// while the requires tests drop code for fields that the water level record lacks, which would not
// compile for it.
template <class Rec>
void nest_lines(lines_t& out, int n, const Rec& r, bool vel, const bnd_state& bs) {
    out.push_back(
        (vel ? "    Nested Water Level and Velocity Boundary: " : "    Nested Water Level Boundary: ") +
        format_i(n, 2));
    string_lines(out, r);
    out.push_back("      Boundary Cells:           " + format_i(r.nbcells, 6));
    // order 3 holds four records and is quadratic over three of them
    const auto order = [](int o) { return format_i(o, 6) + (o > 2 ? "  (quadratic)" : ""); };
    out.push_back("      Temporal Interp Order:" + order(r.torder));
    if constexpr (requires { r.vtorder; }) out.push_back("      Vel Temporal Interp Order:" + order(r.vtorder));
    out.push_back("      Parent Simulation:       " + format_i(r.iparent, 2));
    // Parents are numbered from 1 to nparsim. With a number outside that range the block ends
    // after the line showing it, before the parent is looked up.
    if (r.iparent < 1 || r.iparent > bs.nparsim) return;
    const parent_sim& p = bs.parsim(r.iparent);
    out.push_back("        Control File:           " + text(p.ctlfile));
    out.push_back("        Grid File:              " + text(p.pgridfile));
    out.push_back(vel ? "        WSE Iput: " : "        WSE Input: ");
    out.push_back("          File:                 " + text(p.pwsefile));
    if (!text_trimmed(p.pwsepath).empty())
        out.push_back("          Path:                 " + text(p.pwsepath));
    if (vel) {
        out.push_back("        Vel Input: ");
        out.push_back("          File:                 " + text(p.pvelfile));
        if (!text_trimmed(p.pvelpath).empty())
            out.push_back("          Path:                 " + text(p.pvelpath));
    }
    out.push_back("        WSE Output:             " + on_off(r.wseout));
    // Output file lines follow only when the output is on; a stored name alone is not shown.
    if (r.wseout) output_file_lines(out, r.wseoutfile);
    if constexpr (requires { r.velout; }) {
        out.push_back("        Velocity Output:        " + on_off(r.velout));
        if (r.velout) output_file_lines(out, r.veloutfile);
    }
    // The parent keeps its start as a day number, which is split into calendar fields for
    // printing.
    const calendar_date_time d = day_to_date(p.pstartday);
    out.push_back("        Start Date and Time:    " + format_i(d.year, 4) + "-" + two(d.month) + "-" +
                  two(d.day) + " " + two(d.hour) + ":" + two(d.minute) + ":" + two(d.second) + " UTC");
    out.push_back("        Horizontal Projection");
    projection_lines(out, p.pproj, "          ");
}

// One constituent table of a tidal-database boundary.
void tdb_table(lines_t& out, const std::string& title, bool velocity, int nbcells, int ntdbc,
               const vec1<std::string>& names, const vec1<float>& speed, const vec1<float>& fact,
               const vec1<float>& eqarg, const mat1<float>& amp, const mat1<float>& phase) {
    out.push_back(title);
    out.push_back("                             Amplitude            Phase         Nodal     Eq.");
    out.push_back(velocity ? "                  Speed        [m/s]              [deg]         Factor   Arg."
                           : "                  Speed         [m]               [deg]         Factor   Arg.");
    out.push_back("      ID  Name   [deg/hr]  Min   Max   Avg    Min   Max   Avg    [-]    [deg]");
    // Work arrays for one constituent at a time. They are filled again on each pass, because the
    // mean takes plain arrays over the cells, while amp and phase are indexed by cell and
    // constituent.
    vec1<float> a(static_cast<std::size_t>(nbcells)), ph(static_cast<std::size_t>(nbcells));
    for (int k = 1; k <= ntdbc; ++k) {
        float amin = 0.0f, amax = 0.0f, pmin = 0.0f, pmax = 0.0f, amean = 0.0f, pmean = 0.0f;
        for (int c = 1; c <= nbcells; ++c) {
            a(c) = amp(c, k);
            ph(c) = phase(c, k);
            // The first cell sets all four limits. Starting from the zeros above would be wrong:
            // amplitudes 0.4 and 0.6 would give a minimum of 0 and not 0.4.
            if (c == 1 || a(c) < amin) amin = a(c);
            if (c == 1 || a(c) > amax) amax = a(c);
            if (c == 1 || ph(c) < pmin) pmin = ph(c);
            if (c == 1 || ph(c) > pmax) pmax = ph(c);
        }
        // Amplitude and phase are averaged together, not as two separate means. The limits treat
        // the phase as a plain number, so cells at 350 and 10 degrees show 10 and 350. With no
        // cells the call is skipped and the row shows zeros.
        if (nbcells >= 1) vec_dir_mean(nbcells, a, ph, amean, pmean);
        std::string name = names(k);
        name.resize(6, ' ');
        // Speed, nodal factor and equilibrium argument belong to the constituent and are the same
        // for all cells, so they have no minimum, maximum or average.
        out.push_back("      " + format_i(k, 2) + "  " + name + format_f(speed(k) * rad2deg_f, 9, 5) + " " +
                      format_f(amin, 6, 3) + format_f(amax, 6, 3) + format_f(amean, 6, 3) + " " +
                      format_f(pmin * rad2deg_f, 6, 1) + format_f(pmax * rad2deg_f, 6, 1) +
                      format_f(pmean * rad2deg_f, 6, 1) + " " + format_f(fact(k), 6, 3) + "  " +
                      format_f(eqarg(k) * rad2deg_f, 6, 2));
    }
}

// No forcing values are listed for this type, just the string and its cell count.
void xshore_lines(lines_t& out, int n, const bnd_xshore& r) {
    out.push_back("    Cross-shore Boundary:       " + format_i(n, 2));
    string_lines(out, r);
    out.push_back("      Boundary Cells:           " + format_i(r.nbcells, 6));
}

// Serves both database record types, in the manner of nest_lines: vel selects the heading, and the
// fields present in the record decide which tables and output lines are compiled in.
template <class Rec>
void tdb_lines(lines_t& out, int n, const Rec& r, bool vel) {
    out.push_back((vel ? "    Tidal Database Water Level and Velocity Boundary: "
                       : "    Tidal Database Water Level Boundary: ") +
                  format_i(n, 2));
    string_lines(out, r);
    out.push_back("      Boundary Cells:           " + format_i(r.nbcells, 6));
    out.push_back("      Number of Constituents:   " + format_i(r.ntdbc, 2));
    tdb_table(out, "      Summary of Water Level Constitients:", false, r.nbcells, r.ntdbc, r.tdbdbname,
              r.tdbspeed, r.tdbfact, r.tdbeqarg, r.tdbamp, r.tdbphase);
    // The U and V tables reuse the names, speeds, factors and arguments of the water level table;
    // only amplitude and phase differ.
    if constexpr (requires { r.tdbuamp; }) {
        tdb_table(out, "      Summary of U-Velocity Constitients:", true, r.nbcells, r.ntdbc, r.tdbdbname,
                  r.tdbspeed, r.tdbfact, r.tdbeqarg, r.tdbuamp, r.tdbuphase);
        tdb_table(out, "      Summary of V-Velocity Constitients:", true, r.nbcells, r.ntdbc, r.tdbdbname,
                  r.tdbspeed, r.tdbfact, r.tdbeqarg, r.tdbvamp, r.tdbvphase);
    }
    out.push_back("      WSE Forcing Correction:   " + on_off(r.wsecor));
    if constexpr (requires { r.velout; }) {
        out.push_back("        WSE Output:               " + on_off(r.wseout));
        out.push_back("        Velocity Output:          " + on_off(r.velout));
    } else {
        out.push_back("        WSE Output:             " + on_off(r.wseout));
    }
    out.push_back("      Tidal Database Horizontal Projection");
    projection_lines(out, r.tdbproj, "        ");
}

}  // namespace

// Turns an angle in degrees, counted counterclockwise from the grid's x axis, into a compass
// direction counted clockwise from north. With grid angle 0, an angle of 0 gives 90. With grid
// angle 30 and angle 120 the difference is -60, which becomes 300.
float bnd_compass(float a, float grid_angle) {
    float t = 90.0f - grid_angle - a;
    // One turn is added or taken off, not several, so the difference must lie between -360 and 720
    // to end within 0 and 360. Exactly 360 stays 360.
    if (t < 0.0f)
        t += 360.0f;
    else if (t > 360.0f)
        t -= 360.0f;
    return t;
}

// Builds the report without printing it, so the lines can also be used on their own. The grid
// angle is needed only for directions and gradients in the card frame.
std::vector<std::string> bnd_summary_lines(const bnd_state& bs, float grid_angle) {
    lines_t out;
    out.push_back("  Boundaries");
    // Damping of 1e-6 or less counts as none and is not mentioned.
    if (bs.veldamp > 1e-6f)
        out.push_back("    Open WSE Boundary Velocity Damping: " + format_e(bs.veldamp, 10, 3));
    // The overload set holds one lambda per record type, and the type of the record selects it.
    // The second argument is the number printed in each heading.
    bnd_each_string(bs, bnd_overload{
                            [&](const bnd_flux& r, int s) { flux_lines(out, s, r, grid_angle); },
                            [&](const bnd_tide& r, int s) { tide_lines(out, s, r, grid_angle); },
                            [&](const bnd_wse& r, int s) { wse_lines(out, s, r, grid_angle); },
                            [&](const bnd_mwse& r, int s) { mwse_lines(out, s, r); },
                            [&](const bnd_mwsevel& r, int s) { mwsevel_lines(out, s, r); },
                            [&](const bnd_xshore& r, int s) { xshore_lines(out, s, r); },
                            [&](const bnd_nestwse& r, int s) { nest_lines(out, s, r, false, bs); },
                            [&](const bnd_nestwsevel& r, int s) { nest_lines(out, s, r, true, bs); },
                            [&](const bnd_tdbwse& r, int s) { tdb_lines(out, s, r, false); },
                            [&](const bnd_tdbwsevel& r, int s) { tdb_lines(out, s, r, true); },
                        });
    // A blank text prints nothing after its label.
    for (std::string& l : out) l.resize(static_cast<std::size_t>(text_len_trim(l)));
    return out;
}

void bnd_summary(const bnd_state& bs, const grid_geom& g) {
    const lines_t lines = bnd_summary_lines(bs, g.grid_angle);
    diag_print_lines(lines);
}

}  // namespace qel
