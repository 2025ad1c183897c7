// Meteorological cards that meant another unit than the one read: an
// ambient pressure in Pa written without its unit (taken as mb, a hundred
// times the air's) ends the run naming the card, and so does a unit word
// other than Pa after the pressure curve's file, whose values are read in Pa
// and not converted; Pa there is what is read and passes in silence.
#include <string>
#include <vector>

#include "hardening_fixture.hpp"

namespace qel::runtest::hardening {

namespace {

void pressure_curve(const fs::path& d) {
    put(d, "pres.xys", "XYS 1 2\n0 101325\n10 100325\n");
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(
    MetUnits, Hardening,
    ::testing::Values(
        bad_input{"AmbientPressureInPaWithoutItsUnit",
                  "",
                  "ATMOSPHERIC_PRESSURE 101325\n",
                  1,
                  {"ERROR: Invalid Card Specification: ATMOSPHERIC_PRESSURE 101325",
                   "  ATMOSPHERIC_PRESSURE must be from 850 to 1100 mb (85000 to 110000 Pa): 1.01325e+07 Pa",
                   "  A value without a unit word is in mb: 1013.25, or 101325 Pa", "  Line 6 of c.qecards"}},
        bad_input{"AmbientPressureOfNoAir",
                  "",
                  "AMB_ATM_PRES 10 mb\n",
                  1,
                  {"ERROR: Invalid Card Specification: AMB_ATM_PRES 10 mb",
                   "  AMB_ATM_PRES must be from 850 to 1100 mb (85000 to 110000 Pa): 1000 Pa"}},
        bad_input{"PressureCurveUnitWordMillibars",
                  "",
                  "ATM_PRESSURE_INPUT_CURVE pres.xys mb\n",
                  1,
                  {"ERROR: Invalid Card Specification: ATM_PRESSURE_INPUT_CURVE pres.xys mb",
                   "  The pressure curve's values are read in Pa: the unit word mb would not be applied",
                   "  Write its values in Pa (a value in mb or hPa times 100), with no unit word or Pa",
                   "  Line 6 of c.qecards"},
                  pressure_curve},
        bad_input{"PressureCurveUnitWordOfAnotherKind",
                  "",
                  "PRESSURE_CURVE pres.xys m\n",
                  1,
                  {"  The pressure curve's values are read in Pa: the unit word m would not be applied"},
                  pressure_curve},
        bad_input{"PressureCurveInPaAsRead",
                  "",
                  "ATM_PRESSURE_INPUT_CURVE pres.xys Pa\nATMOSPHERIC_PRESSURE 101325 Pa\n",
                  0,
                  {" Warnings: none. Diagnostic log: QEL_DIAG.txt"},
                  pressure_curve}));

}  // namespace qel::runtest::hardening
