// The wave model's files, hostile and careless: no file the wave model
// writes under a name of its own (the steering-cycle counters, the
// partition files) nor one it names in the simulation file may be one of
// its inputs; a file named and not there, a value that is no number, a
// spectrum header cut short or a height no sea reaches is said, naming the
// file and the line. Each row runs qel on a wave-only case; no file the run
// reads changes.
#include "hardening_fixture.hpp"

namespace qel::runtest::hardening {

namespace {

// A 20 x 3 grid of 50 m cells 5 m deep with one record of a low swell
// along i; `sim_more` follows the OPTS, DEP and SPEC lines of the simulation
// file, `options` is the options file and `spectrum` the spectrum file.
struct wave_files {
    std::string sim_more = {};
    std::string options = "0 0 0 0 0 0 0 0 0 0 1.0 0.0 0.5 0.3 2 0 0 0 0 0 0 0 1 0 0\n0\n";
    std::string spectrum = "1 3\n0.1\n1 0 0 0.1 0\n0 0.2 0\n";
    std::string sim_head = "QEL       0 0 0\nOPTS  case.opt\nDEP   case.dep\nSPEC  case.spc\n";
    std::vector<std::pair<std::string, std::string>> more_files = {};
};

const std::string depths = "20 3 50.0\n" + value_rows(3, 20, "5");

bad_input wave_files_row(std::string name, wave_files w, int status, std::vector<std::string> lines) {
    return bad_input{std::move(name),
                     "",
                     "",
                     status,
                     std::move(lines),
                     [w = std::move(w)](const fs::path& d) {
                         put(d, "case.sim", w.sim_head + w.sim_more);
                         put(d, "case.opt", w.options);
                         put(d, "case.dep", depths);
                         put(d, "case.spc", w.spectrum);
                         for (const auto& [file, text] : w.more_files) put(d, file, text);
                     },
                     "",
                     "case.sim"};
}

// A wind record of the grid: 10 m/s along i in every cell.
std::string wind_file() {
    std::string row;
    for (int i = 0; i < 20; ++i) row += (i ? " " : "") + std::string("10 0");
    return "20 3\n1\n" + row + "\n" + row + "\n" + row + "\n";
}

// Options with ibnd 1 (spectra at boundary points) and one nest point.
const std::string nesting_options = "0 0 0 0 0 1 0 0 0 0 1.0 0.0 0.5 0.3 2 0 0 0 0 0 0 0 1 0 0\n1\n5 2\n";

// A record of two spectra at the two ends of the edge, their headers
// `first` and `second`.
std::string two_point_spectra(const std::string& first, const std::string& second) {
    return "1 3 2 0\n0.1\n" + first + "\n0 0.2 0\n" + second + "\n0 0.2 0\n";
}

const std::string counter_hint =
    "  The wave model keeps the steering-cycle count in wind1.dat, wave1.dat and nest1.dat of the working "
    "folder: give the input another name";
const std::string keyword_line_hint =
    "  A keyword line holds the keyword in columns 1 to 6 and the file name from column 7";
const std::string option_order =
    "  The options in their order: iprp icur ibre irs kout ibnd iwet ibf iark iarkr akap bf ark arkr iwvb "
    "nonln igrav irunup imud iwnd isolv ikolf iproc iview iroll";

}  // namespace

INSTANTIATE_TEST_SUITE_P(
    WaveFiles, Hardening,
    ::testing::Values(
        // ---- no file the wave model writes is one of its inputs ----
        wave_files_row("WindFileNamedAsTheWindCounter",
                       {.sim_more = "WIND  wind1.dat\n", .more_files = {{"wind1.dat", wind_file()}}}, 1,
                       {"ERROR: The wave steering-cycle counter file of the working folder would overwrite "
                        "an input of the run: wind1.dat",
                        "  It is the wave WIND input of case.sim: wind1.dat", counter_hint}),
        wave_files_row("DepthFileNamedAsTheNestCounter",
                       {.sim_head = "QEL       0 0 0\nOPTS  case.opt\nDEP   nest1.dat\nSPEC  case.spc\n",
                        .more_files = {{"nest1.dat", depths}}},
                       1,
                       {"ERROR: The wave steering-cycle counter file of the working folder would overwrite "
                        "an input of the run: nest1.dat",
                        "  It is the wave DEP input of case.sim: nest1.dat", counter_hint}),
        wave_files_row("DepthFileNamedAsThePartitionFile",
                       {.sim_head = "QEL       0 0 0\nOPTS  case.opt\nDEP   total.wav\nSPEC  case.spc\n",
                        .more_files = {{"total.wav", depths}}},
                       1,
                       {"ERROR: The wave total-sea partition file of the working folder would overwrite an "
                        "input of the run: total.wav",
                        "  It is the wave DEP input of case.sim: total.wav",
                        "  The wave model writes total.wav, swell.wav, sea.wav, wav.spc, nst.dat and "
                        "wave.pts in the working folder: give the input another name"}),
        wave_files_row(
            "NestedSpectraNamedAsTheNestOutput",
            {.sim_more = "NEST  nest.dat\n",
             .options = nesting_options,
             .spectrum = "1 3\n0.1\n",
             .more_files = {{"nest.dat", two_point_spectra("1 0 0 0.1 0 0 0 1", "1 0 0 0.1 0 0 150 2")}}},
            1,
            {"ERROR: The wave NEST output of case.sim would overwrite an input of the run: nest.dat",
             "  It is the wave nested spectrum file of the working folder (read with ibnd 1): nest.dat"}),

        // ---- a file named and not there is said ----
        wave_files_row("WindFileNamedAndMissing", {.sim_more = "WIND  case.wnd\n"}, 0,
                       {"WARNING: The wind file case.wnd does not exist",
                        "  Named on line 5 of case.sim (WIND)", "  The run has no wind file"}),
        wave_files_row("WaterLevelFileNamedAndMissing", {.sim_more = "SUR   case.eta\n"}, 0,
                       {"WARNING: The water-level file case.eta does not exist",
                        "  Named on line 5 of case.sim (SUR)",
                        "  The run adds no water level to the depths"}),
        wave_files_row("FrictionFileNamedAndMissing",
                       {.sim_more = "FRIC  case.frc\n",
                        .options = "0 0 0 0 0 0 0 1 0 0 1.0 0.01 0.5 0.3 2 0 0 0 0 0 0 0 1 0 0\n0\n"},
                       0,
                       {"WARNING: The friction field file case.frc does not exist",
                        "  Named on line 5 of case.sim (FRIC)", "  The run has no friction field"}),

        // ---- a line the model needs that is not there is named ----
        wave_files_row("SimulationFileWithoutItsOptionsLine",
                       {.sim_head = "QEL       0 0 0\nDEP   case.dep\nSPEC  case.spc\n"}, 1,
                       {"ERROR: The simulation file case.sim names no options file: it has no OPTS line",
                        "  Without an OPTS line the options file is options.std, which does not exist",
                        keyword_line_hint}),
        wave_files_row("SimulationFileWithoutItsSpectrumLine",
                       {.sim_head = "QEL       0 0 0\nOPTS  case.opt\nDEP   case.dep\n"}, 1,
                       {"ERROR: The simulation file case.sim names no spectrum file: it has no SPEC line",
                        "  Without a SPEC line the spectrum file is spec.in, which does not exist",
                        keyword_line_hint}),
        wave_files_row(
            "SimulationFileWithoutTheNumbersOfItsFirstLine",
            {.sim_head = "QEL\nOPTS  case.opt\nDEP   case.dep\nSPEC  case.spc\n"}, 1,
            {"ERROR: The simulation file case.sim names no options file: its keyword lines are not read",
             "  Line 1 holds no x0 y0 azimuth in columns 11 to 90, and without them the lines after it are "
             "not read",
             "  Without an OPTS line the options file is options.std, which does not exist"}),
        wave_files_row("CurrentAskedForWithoutACurrentLine",
                       {.options = "0 1 0 0 0 0 0 0 0 0 1.0 0.0 0.5 0.3 2 0 0 0 0 0 0 0 1 0 0\n0\n"}, 1,
                       {"ERROR: The simulation file case.sim names no current file: it has no CURR line",
                        "  Without a CURR line the current file is current.in, which does not exist",
                        keyword_line_hint}),

        // ---- values that are no numbers, or no sea ----
        wave_files_row("OverrideFileWithAWord", {.more_files = {{"std.dat", "0 0 0 0 0 0 0 abc\n"}}}, 1,
                       {"ERROR: The option override file std.dat in the working folder, line 1: expected an "
                        "integer for option 8 (ibf), found \"abc\"",
                        "  Line 1: 0 0 0 0 0 0 0 abc", option_order}),
        wave_files_row("OverrideFileWithNotANumber",
                       {.more_files = {{"std.dat", "0 0 0 0 0 0 0 0 0 0 nan 0.0\n"}}}, 1,
                       {"ERROR: The option override file std.dat in the working folder, line 1: expected a "
                        "number for option 11 (akap), found \"nan\"",
                        "  Line 1: 0 0 0 0 0 0 0 0 0 0 nan 0.0", option_order}),
        wave_files_row("NestPointCountBelowZero",
                       {.options = "0 0 0 0 0 0 0 0 0 0 1.0 0.0 0.5 0.3 2 0 0 0 0 0 0 0 1 0 0\n-2\n"}, 1,
                       {"ERROR: Options file case.opt, line 2: the number of nest points inest must not be "
                        "negative: -2"}),
        wave_files_row("NestPointCountBelowZeroInTheKeywordForm",
                       {.options = "0 !iprp\n-2 !inest\n0 !ikolf\n"}, 1,
                       {"ERROR: Options file case.opt, line 2: the number of nest points inest must not be "
                        "negative: -2"}),
        wave_files_row(
            "SpectrumHeaderWithoutItsHeight",
            {.options = nesting_options,
             .spectrum = two_point_spectra("1 0 0 0.1 0 0 0 1", "1 0 0 0.1 0 0 150")},
            1,
            {"ERROR: The spectrum file case.spc, line 5: the spectrum header holds 7 of its 8 values id "
             "wind_speed wind_dir peak_freq water_level x y h",
             "  Line 5: 1 0 0 0.1 0 0 150",
             "  The eight values stand on the header's line (h 0 where the spectrum sets no height)"}),
        wave_files_row(
            "SpectrumHeightOfAMillionMetres",
            {.options = nesting_options,
             .spectrum = two_point_spectra("1 0 0 0.1 0 0 0 1", "1 0 0 0.1 0 0 150 1e6")},
            1,
            {"ERROR: The spectrum file case.spc, line 5: the h 1000000.0 of record id 1 is above 100.0 m",
             "  A spectrum header's x and y are the position of its point, h its wave height (m, 0 to 100; 0 "
             "when not given)"})),
    [](const ::testing::TestParamInfo<bad_input>& info) { return info.param.name; });

}  // namespace qel::runtest::hardening
