// What the outputs and the settings summary tell the user, end to end:
// every dataset of a coupled run and of a sediment run carries the unit of
// its quantity (in the forms the datasets share: "m", "m/s", "m^2/s^2",
// "W/m^2", ...; "none" or "-" for a pure number), the summary names the
// files the sediment is written to, and it shows the threads a flow step
// takes on the grid beside the threads asked for.
#include <gtest/gtest.h>
#include <hdf5.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "program_fixture.hpp"
#include "support/test_command.hpp"

namespace {

namespace fs = std::filesystem;

// Units of the datasets by name; "" for a pure number ("none" or "-").
const std::map<std::string, std::string>& units_by_name() {
    static const std::map<std::string, std::string> u = {
        // water level and current
        {"Water_Elevation", "m"},
        {"Pressure", "m^2/s^2"},
        {"Total_Water_Depth", "m"},
        {"detax", ""},
        {"detay", ""},
        {"dpx", "m/s^2"},
        {"dpy", "m/s^2"},
        {"Pressure_Correction", "m^2/s^2"},
        {"dppx", "m/s^2"},
        {"dppy", "m/s^2"},
        {"Vol_Per_Err", "%"},
        {"Pres_Norm_Res", "m^2/s^2"},
        {"Current_Magnitude", "m/s"},
        {"Current_Velocity", "m/s"},
        {"Total_Flux_Velocity", "m/s"},
        {"Total_Flux_Velocity_Magnitude", "m/s"},
        {"dux", "1/s"},
        {"duy", "1/s"},
        {"dvx", "1/s"},
        {"dvy", "1/s"},
        {"d2udx2", "1/m/s"},
        {"d2udy2", "1/m/s"},
        {"d2vdx2", "1/m/s"},
        {"d2vdy2", "1/m/s"},
        {"Streamwise_Curvature", "1/m"},
        {"Vx_Norm_Res", "m/s"},
        {"Vy_Norm_Res", "m/s"},
        {"Eddy_Viscosity", "m^2/s"},
        {"Cell_Area", "m^2"},
        // waves on the flow grid
        {"Wave_Height", "m"},
        {"Wave_Period", "s"},
        {"Wave_Height_Vec", "m"},
        {"Wave_Dissipation", "W/m^2"},
        {"Wave_Breaking", ""},
        {"Wave_Rad_Str", "m^2/s^2"},
        {"Wave_Rad_Str_Mag", "m^2/s^2"},
        {"Wave_Bot_Orb_Vel", "m/s"},
        {"Wave_Length", "m"},
        {"Wave_Flux_Velocity", "m/s"},
        {"Wave_Flux_Velocity_Magnitude", "m/s"},
        {"Roller_Energy", "J/m^2"},
        {"Roller_Stress", "m^2/s^2"},
        {"Roller_Dissipation", "W/m^2"},
        // the wave model's own file (breaking indicator under the examples'
        // options) and the roller's datasets in it
        {"Wave", "m"},
        {"RadStress", "m^2/s^2"},
        {"Height", "m"},
        {"Period", "s"},
        {"Direction", "deg"},
        {"Breaking_Dissipation", ""},
        {"Water_Level", "m"},
        {"Currents", "m/s"},
        {"Roller_Stress_Mag", "m^2/s^2"},
        {"Dissipation", "W/m^2"},
        // wind
        {"Wind_Velocity", "m/s"},
        {"Wind_Magnitude", "m/s"},
        {"Wind_Stress", "m^2/s^2"},
        {"Wind_Stress_Magnitude", "m^2/s^2"},
        // bed friction
        {"Bed_Shear_Stress_Mean", "Pa"},
        {"Norm_App_Rough", ""},
        {"Norm_Rough", ""},
        {"Roughness_Height_Total", "m"},
        {"Roughness_Height_Ripple", "m"},
        {"Roughness_Height_Megaripple", "m"},
        {"Roughness_Height_Dune", "m"},
        {"Roughness_Height_Grain", "m"},
        {"Roughness_Height_Transport_Current", "m"},
        {"Mannings_Coefficient", "s/m^(1/3)"},
        // sediment and bed
        {"Concentration", "kg/m^3"},
        {"Capacity", "kg/m^3"},
        {"Total_Sediment_Transport", "kg/m/s"},
        {"Wave_Sed_Trans_Onshore", "kg/m/s"},
        {"Wave_Sed_Trans", "kg/m/s"},
        {"Fraction_Suspended", ""},
        {"Depth", "m"},
        {"Morphology_Change", "m"},
        // statistics
        {"Current_Max", "m/s"},
        {"Current_Max_Mag", "m/s"},
        {"Water_Level_Max", "m"},
        {"Current_Residual", "m/s"},
        {"Current_Residual_Mag", "m/s"},
        {"Flow_Curvature", "1/m"},
        {"Hydroperiod", ""},
        {"Water_Level_Grad_Max_Mag", ""},
        {"Cur_Grad_Max_Mag", "1/s"},
        {"Grid_Qual_Smoothness", ""},
        {"Grid_Qual_Courant_X", ""},
        {"Grid_Qual_Courant_Y", ""},
        {"Grid_Qual_Froude_X", ""},
        {"Grid_Qual_Froude_Y", ""},
        {"Vx_Norm_Res_Avg", "m/s"},
        {"Vy_Norm_Res_Avg", "m/s"},
        {"Pres_Norm_Res_Avg", "m^2/s^2"},
        {"Vx_Norm_Res_Max", "m/s"},
        {"Vy_Norm_Res_Max", "m/s"},
        {"Pres_Norm_Res_Max", "m^2/s^2"},
        {"Courant_Max_X", ""},
        {"Courant_Max_Y", ""},
        {"Froude_Max_X", ""},
        {"Froude_Max_Y", ""},
        {"dudx_Max", "1/s"},
        {"dudy_Max", "1/s"},
        {"dvdx_Max", "1/s"},
        {"dvdy_Max", "1/s"},
        {"Ones", ""},
        {"Sed_Transp_Max", "kg/m/s"},
        {"Sed_Transp_Max_Mag", "kg/m/s"},
        {"Sed_Transp_Net", "kg/m/s"},
        {"Sed_Transp_Net_Mag", "kg/m/s"},
        {"Sed_Transp_Gross_Mag", "kg/m/s"},
        {"Conc_Norm_Res", "kg/m^3"},
    };
    return u;
}

// The unit a dataset of this name should carry; false for a name the table
// does not know. The datasets of size classes and bed layers go by their
// family: "Concentration_02", "Thickness (1)", "Fraction_01   (2)", "D35".
bool expected_unit(const std::string& name, std::string& unit) {
    static const std::regex diameter("D[ 0-9][0-9]");
    if (name.starts_with("Concentration_") || name.starts_with("Capacity_")) {
        unit = "kg/m^3";
    } else if (name.starts_with("Thickness (")) {
        unit = "m";
    } else if (name.starts_with("Fraction_")) {
        unit = "";
    } else if (std::regex_match(name, diameter)) {
        unit = "mm";
    } else {
        const auto it = units_by_name().find(name);
        if (it == units_by_name().end()) return false;
        unit = it->second;
    }
    return true;
}

struct found_dataset {
    std::string file, name, unit;
};

std::string string_attribute(hid_t obj, const char* name) {
    if (H5Aexists(obj, name) <= 0) return "(no " + std::string(name) + ")";
    const hid_t a = H5Aopen(obj, name, H5P_DEFAULT);
    const hid_t t = H5Aget_type(a);
    std::string out;
    if (H5Tis_variable_str(t) > 0) {
        char* s = nullptr;
        const hid_t mt = H5Tcopy(H5T_C_S1);
        H5Tset_size(mt, H5T_VARIABLE);
        if (H5Aread(a, mt, &s) >= 0 && s != nullptr) out = s;
        H5free_memory(s);
        H5Tclose(mt);
    } else {
        std::vector<char> buf(H5Tget_size(t) + 1, '\0');
        if (H5Aread(a, t, buf.data()) >= 0) out = buf.data();
    }
    H5Tclose(t);
    H5Aclose(a);
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

struct walk {
    std::string file;
    std::vector<found_dataset>* out;
};

// Every group holding "Values" is a dataset: its name and "DatasetUnits".
// Other groups are searched on.
herr_t visit(hid_t parent, const char* name, const H5L_info_t*, void* data) {
    const hid_t o = H5Oopen(parent, name, H5P_DEFAULT);
    if (o < 0) return 0;
    if (H5Iget_type(o) == H5I_GROUP) {
        auto* w = static_cast<walk*>(data);
        if (H5Lexists(o, "Values", H5P_DEFAULT) > 0)
            w->out->push_back({w->file, name, string_attribute(o, "DatasetUnits")});
        else
            H5Literate(o, H5_INDEX_NAME, H5_ITER_INC, nullptr, visit, data);
    }
    H5Oclose(o);
    return 0;
}

// The datasets of every model-data file under `dir`.
std::vector<found_dataset> datasets_under(const fs::path& dir) {
    std::vector<found_dataset> out;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        if (e.path().extension() != ".h5") continue;
        const hid_t f = H5Fopen(e.path().c_str(), H5F_ACC_RDONLY, H5P_DEFAULT);
        if (f < 0) {
            ADD_FAILURE() << "cannot open " << e.path();
            continue;
        }
        walk w{fs::relative(e.path(), dir).string(), &out};
        H5Literate(f, H5_INDEX_NAME, H5_ITER_INC, nullptr, visit, &w);
        H5Fclose(f);
    }
    return out;
}

// Each dataset found carries the unit of its quantity; a pure number says
// "none" or "-". A dataset the table does not know fails, so that a new
// output cannot come without its unit.
void expect_units(const std::vector<found_dataset>& sets) {
    for (const found_dataset& d : sets) {
        std::string want;
        if (!expected_unit(d.name, want)) {
            ADD_FAILURE() << d.file << ": dataset \"" << d.name << "\" (\"" << d.unit
                          << "\") is not in the table of units";
            continue;
        }
        if (want.empty())
            EXPECT_TRUE(d.unit == "none" || d.unit == "-")
                << d.file << ": " << d.name << " \"" << d.unit << "\"";
        else
            EXPECT_EQ(d.unit, want) << d.file << ": " << d.name;
    }
}

bool has_dataset(const std::vector<found_dataset>& sets, const std::string& file, const std::string& name) {
    for (const found_dataset& d : sets)
        if (d.file == file && d.name == name) return true;
    return false;
}

class OutputsDescribed : public qel::runtest::program_fixture {
protected:
    OutputsDescribed() : program_fixture("qel_outputs_described_") {}

    std::string text(const std::string& name) const {
        std::ifstream in(dir_ / name);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // The plane-beach example cut to an hour (three wave runs), every
    // output of the flow, waves, roller, wind, friction and statistics asked
    // for, and a uniform wind from two curve files.
    void write_coupled_case() {
        copy_example(
            "plane-beach", "plane_beach.qecards",
            {{"DURATION_RUN [^\n]*", "DURATION_RUN 1.0 hrs"},
             {"TIME_LIST_1 [^\n]*", "TIME_LIST_1 1 0.0 1.0 0.5"},
             {"END_PARAMETERS",
              "ROLLER ON\nWAVE_MASS_FLUX ON\nOUTPUT_WAVE_DETAILS ON\nWAVE_VELOCITY_OUTPUT ON\n"
              "WAVE_VELOCITY_MAGNITUDE_OUTPUT ON\nROLLER_DISSIPATION_OUTPUT ON\nTOTAL_VEL_OUTPUT ON\n"
              "TOTAL_VEL_MAG_OUTPUT ON\nPRESSURE_OUTPUT ON\nTOTAL_DEPTH_OUTPUT ON\n"
              "WATER_LEVEL_GRADIENT_OUTPUT ON\nPRESSURE_GRADIENT_OUTPUT ON\nPRESSURE_CORRECTION_OUTPUT ON\n"
              "PRESSURE_CORRECTION_GRADIENT_OUTPUT ON\nVOL_RES_OUTPUT ON\nVELOCITY_GRADIENT_OUTPUT ON\n"
              "VELOCITY_CURVATURE_OUTPUT ON\nSTREAMWISE_CURVATURE_OUTPUT ON\nEDDY_OUT_TIMES_LIST 1\n"
              "MEAN_BED_SHEAR_STRESS_OUTPUT ON\nNORMALIZED_BED_ROUGHNESS_OUTPUT ON\n"
              "NORMALIZED_APPARENT_ROUGHNESS_OUTPUT ON\nWIND_INPUT_CURVE wspd.xys wdir.xys\n"
              "WIND_OUT_TIMES_LIST 1\nFLOW_STATISTICS 0 1 0.5\nCELL_AREA_OUTPUT ON\nEND_PARAMETERS"}});
        write("wspd.xys", "XYS 1 2\n0 5\n10 5\n");
        write("wdir.xys", "XYS 1 2\n0 270\n10 270\n");
    }
};

TEST_F(OutputsDescribed, EveryDatasetOfACoupledRunCarriesItsUnit) {
    write_coupled_case();
    ASSERT_EQ(run("plane_beach.qecards", 240), 0) << text("stdout.txt");
    const std::vector<found_dataset> sets = datasets_under(dir_);
    expect_units(sets);
    // the run wrote the datasets whose units were missing or wrong before
    for (const auto& [file, name] : std::vector<std::pair<std::string, std::string>>{
             {"plane_beach_wave.h5", "Wave_Rad_Str"},
             {"plane_beach_wave.h5", "Wave_Dissipation"},
             {"plane_beach_wave.h5", "Roller_Stress"},
             {"plane_beach_wse.h5", "dpx"},
             {"plane_beach_vel.h5", "dux"},
             {"plane_beach_met.h5", "Wind_Velocity"},
             {"plane_beach_vel.h5", "Bed_Shear_Stress_Mean"},
             {"plane_beach_stat.h5", "Current_Max"},
             {"waves/plane_beach_waves_out.h5", "RadStress"},
             {"waves/plane_beach_waves_out.h5", "Breaking_Dissipation"},
             {"waves/plane_beach_waves_out.h5", "Roller_Stress"}})
        EXPECT_TRUE(has_dataset(sets, file, name)) << file << ": " << name;
    // the two wind curves are read as speeds and directions
    EXPECT_TRUE(has_line("stdout.txt", "  Wind Speed:                   wspd.xys"));
    EXPECT_TRUE(has_line("stdout.txt", "  Wind Direction:               wdir.xys"));
}

// A channel of 20 x 3 cells of 50 m, 1 m deep, fed with 100 m^3/s from the
// west and held at level 0 in the east, with three size classes and every
// sediment output.
TEST_F(OutputsDescribed, EveryDatasetOfASedimentRunCarriesItsUnitAndTheSummaryNamesItsFiles) {
    write("chan.cart", qel::runtest::channel_cart(20, 3, 50.0f, 1.0f));
    write("str.bid", "2\n3\n1 21 41\n3\n20 40 60\n");
    write(
        "graded.qecards",
        "QEL_VERSION 4.1\nGRID_FILE chan.cart\nHYDRO_TIMESTEP 60\nDURATION_RUN 2\nCALC_SEDIMENT_TRANSPORT "
        "ON\n"
        "BOUNDARY_BEGIN\nCELLSTRING str.bid 1\nFLUX_BEGIN\nFLUX_UNITS CUBIC_METERS_PER_SECOND_PER_BOUNDARY\n"
        "FLUX_VALUE 100\nEND\nBOUNDARY_END\n"
        "BOUNDARY_BEGIN\nCELLSTRING str.bid 2\nWSE_BEGIN\nWSE_CONSTANT 0.0\nEND\nBOUNDARY_END\n"
        "TIME_SERIES_1 3 0 1 2\n"
        "SEDIMENT_SIZE_CLASS_DIAMETERS 3 0.1 0.2 0.4\nSEDIMENT_SIZE_CLASS_FRACTIONS 3 0.25 0.5 0.25\n"
        "BED_LAYERS_MAX_NUMBER 3\nWSE_OUT_TIMES_LIST 1\nSED_OUT_TIMES_LIST 1\nMORPH_OUT_TIMES_LIST 1\n"
        "BED_OUT_TIMES_LIST 1\nSEDMIX_OUT_TIMES_LIST 1\nFRAC_SUSP_OUTPUT ON\nSEDIMENT_STATISTICS 1 2 1\n"
        "STRESS_OUT_TIMES_LIST 1\nMEAN_BED_SHEAR_STRESS_OUTPUT ON\n"
        "END_PARAMETERS\n");
    ASSERT_EQ(run("graded.qecards", 120), 0) << text("stdout.txt");
    const std::vector<found_dataset> sets = datasets_under(dir_);
    expect_units(sets);
    for (const auto& [file, name] :
         std::vector<std::pair<std::string, std::string>>{{"graded_sed.h5", "Total_Sediment_Transport"},
                                                          {"graded_bedcomp.h5", "D35"},
                                                          {"graded_sedfrac.h5", "Fraction_02   (1)"},
                                                          {"graded_sedfrac.h5", "Thickness (3)"},
                                                          {"graded_stat.h5", "Sed_Transp_Max"},
                                                          {"graded_fric.h5", "Roughness_Height_Total"},
                                                          {"graded_fric.h5", "Mannings_Coefficient"}})
        EXPECT_TRUE(has_dataset(sets, file, name)) << file << ": " << name;

    // the summary names the files written, on the console and in the log
    for (const char* out : {"stdout.txt", "QEL_DIAG.txt"}) {
        for (const char* line : {"  Water Level File:             graded_wse.h5",
                                 "  Transport File:               graded_sed.h5",
                                 "  Morphology Change File:       graded_morph.h5",
                                 "  Bed Composition File:         graded_bedcomp.h5",
                                 "  Size Fractions File:          graded_sedfrac.h5"})
            EXPECT_TRUE(has_line(out, line)) << out << ": " << line;
        EXPECT_FALSE(has_line(out, "  Transport File:               graded_trans.h5")) << out;
    }
    EXPECT_TRUE(fs::exists(dir_ / "graded_sed.h5"));
    EXPECT_FALSE(fs::exists(dir_ / "graded_trans.h5"));
}

using qel::testfiles::scoped_env;

struct thread_case {
    const char* name;
    int nx, ny;            // cells of the square grid
    const char* card;      // the thread card, or empty
    const char* run_time;  // threads the run time offers (OMP_NUM_THREADS)
    const char* max_line;  // the summary's two thread lines
    const char* used_line;
};

class SummaryThreads : public OutputsDescribed, public ::testing::WithParamInterface<thread_case> {};

// The threads asked for (cut to what the run time offers) and those a step
// takes: one per 700 active cells at most.
TEST_P(SummaryThreads, ShowTheThreadsAskedAndTheThreadsAStepTakes) {
    const thread_case& c = GetParam();
    if (c.nx * c.ny == 200)  // the basin example's grid
        fs::copy_file((fs::path(QEL_FIXTURES) / "../../examples/basin/basin.cart").lexically_normal(),
                      dir_ / "g.cart");
    else
        write("g.cart", qel::runtest::channel_cart(c.nx, c.ny, 50.0f, 2.0f));
    write("g.qecards", std::string("GRID_FILE g.cart\nHYDRO_TIMESTEP 60\nDURATION_RUN 0.02\n") + c.card +
                           "END_PARAMETERS\n");
    const scoped_env threads("OMP_NUM_THREADS", c.run_time);
    ASSERT_EQ(run("g.qecards"), 0) << text("stdout.txt");
    for (const char* out : {"stdout.txt", "QEL_DIAG.txt"}) {
        const std::vector<std::string> l = lines(out);
        const long k = find(l, c.max_line);
        ASSERT_GE(k, 0) << out << ": " << c.max_line;
        ASSERT_LT(k + 1, static_cast<long>(l.size()));
        EXPECT_EQ(l[static_cast<std::size_t>(k + 1)], c.used_line) << out;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SummaryThreads,
    ::testing::Values(
        // the 200 cells of the basin example (20 x 10) run on one thread
        thread_case{"SmallBasinAskingEight", 20, 10, "NUM_THREADS 8\n", "8",
                    "    Maximum Number of Threads:    8",
                    "    Number of Threads used:       1 (one per 700 active cells; the grid has 200)"},
        thread_case{"MoreThanTheRunTimeOffers", 20, 10, "NUM_THREADS 8\n", "4",
                    "    Maximum Number of Threads:    4 (NUM_THREADS 8)",
                    "    Number of Threads used:       1 (one per 700 active cells; the grid has 200)"},
        thread_case{"OneAskedOneUsed", 20, 10, "NUM_THREADS 1\n", "8", "    Maximum Number of Threads:    1",
                    "    Number of Threads used:       1"},
        thread_case{"LargeEnoughForAll", 40, 40, "NUM_THREADS 2\n", "8",
                    "    Maximum Number of Threads:    2", "    Number of Threads used:       2"},
        thread_case{"LargeEnoughForTwoOfFour", 40, 40, "NUM_THREADS 4\n", "8",
                    "    Maximum Number of Threads:    4",
                    "    Number of Threads used:       2 (one per 700 active cells; the grid has 1600)"},
        thread_case{"NoCard", 20, 10, "", "8", "    Maximum Number of Threads:    0 (no NUM_THREADS card)",
                    "    Number of Threads used:       1"}),
    [](const ::testing::TestParamInfo<thread_case>& i) { return std::string(i.param.name); });

}  // namespace
