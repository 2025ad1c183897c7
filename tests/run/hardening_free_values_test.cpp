// Values the user wrote are never dropped without a word, and values no sea
// or clock has are refused: a "/" among the ids of an observation list, a
// save point's COORDINATES without y, an output increment of 0 or below and
// a tidal station of a negative amplitude each stop the run naming them.
#include <sstream>
#include <string>

#include "hardening_fixture.hpp"

namespace qel::runtest::hardening {

namespace {

// A station file of one station, "Pier", whose M2 amplitude is `m2`.
void station_file(const fs::path& d, float m2) {
    std::ostringstream s;
    s << "Station database\nheader 2\nheader 3\n1 \"Pier\" 7 40.0 -74.0";
    for (int k = 1; k <= 37; ++k) s << " " << 10 * k << " " << (k == 1 ? m2 : 0.0f);
    put(d, "station_database.txt", s.str() + "\n");
    put(d, "w.bid", "1\n3\n1\n5\n9\n");
}

const std::string station_block =
    "STARTING_DATE_TIME 2020-01-01 00:00:00\nBOUNDARY_BEGIN\nCELLSTRING w.bid 1\nTIDAL_STATION_BEGIN\n"
    "STATION_NAME Pier\nTIDAL_STATION_END\nBOUNDARY_END\n";

}  // namespace

INSTANTIATE_TEST_SUITE_P(
    FreeValues, Hardening,
    ::testing::Values(
        bad_input{
            "ObservationIdsAfterASlash",
            "",
            "ELEV_OBS_CELLS_BEGIN\n5 / 7\nEND\nTIME_SERIES_INCREMENT 60\n",
            1,
            {"ERROR: ELEV_OBS_CELLS_BEGIN: a \"/\" stands among the cell ids: \"7\" after it would not be "
             "read",
             "  Separate the ids by blanks or commas", "  Line 7 of c.qecards"}},
        bad_input{"SavePointCoordinatesWithoutY",
                  "",
                  "SAVE_POINT_BEGIN\nNAME a\nCELL 5\nCOORDINATES 150 /\nGROUPS HYDRO\nEND\n"
                  "HYDRO_OUTPUT_INTERVAL 0.05\n",
                  1,
                  {"ERROR: Save point COORDINATES needs x and y: y is missing", "  COORDINATES 150 /",
                   "  Line 9 of c.qecards"}},
        bad_input{"SavePointCoordinatesWithAnEmptyValue",
                  "",
                  "SAVE_POINT_BEGIN\nNAME a\nCELL 5\nCOORDINATES ,,125\nGROUPS HYDRO\nEND\n"
                  "HYDRO_OUTPUT_INTERVAL 0.05\n",
                  1,
                  {"ERROR: Save point COORDINATES needs x and y: x is missing"}},
        bad_input{"TimeSeriesIncrementOfZero",
                  "",
                  "ELEV_OBS_CELLS_BEGIN\n5\nEND\nTIME_SERIES_INCREMENT 0\n",
                  1,
                  {"ERROR: Invalid Card Specification: TIME_SERIES_INCREMENT 0",
                   "  TIME_SERIES_INCREMENT must be greater than 0: 0"}},
        bad_input{"HydroOutputIntervalBelowZero",
                  "",
                  "SAVE_POINT_BEGIN\nNAME a\nCELL 5\nGROUPS HYDRO\nEND\nHYDRO_OUTPUT_INTERVAL -1\n",
                  1,
                  {"ERROR: Invalid Card Specification: HYDRO_OUTPUT_INTERVAL -1",
                   "  HYDRO_OUTPUT_INTERVAL must be greater than 0: -1"}},
        bad_input{
            "TidalStationOfANegativeAmplitude",
            "",
            station_block,
            1,
            {"ERROR: Tidal amplitude below 0 in station_database.txt", "  Station Pier, constituent M2: -0.7",
             "  Amplitudes are 0 or above: a constituent of amplitude -a is one of amplitude a with its "
             "phase turned by 180 degrees"},
            [](const fs::path& d) { station_file(d, -0.7f); }},
        bad_input{"TidalStationOfAPositiveAmplitudeRuns", "", station_block, 0, {}, [](const fs::path& d) {
                      station_file(d, 0.7f);
                  }}));

}  // namespace qel::runtest::hardening
