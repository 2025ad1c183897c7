/*
 * Checks unit words and the factors and offsets between them, for single values and whole vectors.
 * Expected factors are worked out from published unit sizes, so a wrong table entry cannot confirm
 * itself. Unknown words and words of different families must raise qel::fatal, and the fixture's
 * fatal_lines captures the console lines of such a call for comparison. The fixture redirects the
 * log and key input for each test and restores both afterwards.
 */
#include "control/unit_conversion.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "control/messages.hpp"

namespace {

namespace fs = std::filesystem;

// Sends the diagnostic log into a fresh temporary folder and keeps diag_error
// from waiting for a key, so that fatal messages can be captured and compared.
class UnitConversion : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("qel_unitconv_" + std::to_string(::getpid()) + "_" +
                std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
        fs::create_directories(dir_);
        qel::diag_set_file((dir_ / "QEL_DIAG.txt").string());
        // The stream lives in the fixture and is passed by address; TearDown passes nullptr while
        // it still exists.
        qel::diag_set_console_input(&no_keys_, false);
    }
    void TearDown() override {
        qel::diag_set_console_input(nullptr, false);
        qel::diag_set_file("QEL_DIAG.txt");
        std::error_code ec;
        // With an error code remove_all reports trouble with the file system without throwing, so
        // a folder that cannot be deleted does not fail the test.
        fs::remove_all(dir_, ec);
    }

    // Runs a call that must end the run and returns the console lines it wrote.
    static std::vector<std::string> fatal_lines(const std::function<void()>& call) {
        ::testing::internal::CaptureStdout();
        // EXPECT_THROW records a miss and carries on, so the capture begun above is always ended
        // on the next line. GoogleTest permits only one stdout capture at a time.
        EXPECT_THROW(call(), qel::fatal);
        std::istringstream out(::testing::internal::GetCapturedStdout());
        std::vector<std::string> lines;
        // getline drops the line ends, so the blank line before an error message becomes an empty
        // first element.
        for (std::string line; std::getline(out, line);) lines.push_back(line);
        return lines;
    }

    // unitconv_scal changes its argument in place; value is a copy, which lets the tests pass
    // literals and compare a result.
    static float convert(std::string_view from, std::string_view to, float value) {
        qel::unitconv_scal(from, to, value);
        return value;
    }

    fs::path dir_;
    std::istringstream no_keys_;
};

TEST_F(UnitConversion, VelocityWordsIgnoreCaseAndConvertKnots) {
    EXPECT_EQ(convert("M/S", "m/s", 2.0f), 2.0f);
    EXPECT_EQ(convert("m/s", "m/s", 2.0f), 2.0f);
    EXPECT_EQ(convert("mps", "m/s", 2.0f), 2.0f);
    EXPECT_FLOAT_EQ(convert("knots", "m/s", 1.0f), 0.5144444f);
    // One knot is one nautical mile (1852 m) per hour.
    EXPECT_NEAR(convert("knot", "m/s", 1.0f), 1852.0 / 3600.0, 1e-6);
}

TEST_F(UnitConversion, TemperaturesUseFactorAndOffset) {
    // 10 times 5/9 is 5.55556, and the offset of -17.77778 brings it to -12.22222.
    EXPECT_NEAR(convert("F", "c", 10.0f), -12.22222f, 2e-5);
    EXPECT_NEAR(convert("c", "k", 0.0f), 273.15f, 1e-4);
    EXPECT_EQ(convert("f", "f", 32.0f), 32.0f);
    EXPECT_NEAR(convert("celcius", "fahrenheit", 100.0f), 212.0f, 1e-4);
    // The byte BA belongs to the unit word. Both scales start at absolute zero, so 100 is only
    // multiplied by 9/5, with no offset.
    EXPECT_NEAR(convert("\xBA"
                        "k",
                        "\xBA"
                        "r",
                        100.0f),
                180.0f, 1e-4);
    EXPECT_NEAR(convert("ran", "kel", 491.67f), 273.15f, 1e-3);
    float factor = 0.0f, offset = 0.0f;
    // The factor applies first and the offset is added after it: 32 * 0.5555556 - 17.77778 is 0.
    qel::unitconv_factor("f", "c", factor, &offset);
    EXPECT_FLOAT_EQ(factor, 0.5555556f);
    EXPECT_FLOAT_EQ(offset, -17.77778f);
}

// Published sizes of the units, independent of the model's table.
TEST_F(UnitConversion, FactorsMatchPublishedUnitSizes) {
    struct conv_case {
        const char* from;
        const char* to;
        double expected;  // value of 1 "from" in "to"
    };
    // Compound units are built from exact base sizes: psi is a pound of 0.45359237 kg times
    // gravity 9.80665, over the square of an inch of 0.0254 m. Upper-case words and several
    // spellings of a unit are mixed in on purpose to pass through the same lookup.
    const conv_case cases[] = {
        {"lb/yd^3", "kg/m^3", 0.45359237 / std::pow(0.9144, 3)},
        {"psi", "pa", 0.45359237 * 9.80665 / std::pow(0.0254, 2)},
        {"psf", "pa", 0.45359237 * 9.80665 / std::pow(0.3048, 2)},
        {"ft", "m", 0.3048},
        {"MILE", "km", 1.609344},
        {"nautmi", "m", 1852.0},
        {"day", "hrs", 24.0},
        {"yr", "d", 365.0},
        {"deg", "rad", M_PI / 180.0},
        {"\xBA", "radians", M_PI / 180.0},
        {"cfs", "l/s", 28.316846592},
        {"cu m/s", "m^3/hr", 3600.0},
        {"gallon", "litre", 3.785411784},
        {"%", "ppt", 10.0},
        {"psu", "g/kg", 1.0},
        {"lb", "g", 453.59237},
        {"mb", "hpa", 1.0},
        {"inhg", "pa", 3386.389},
        {"ft^3", "l", 28.316846592},
        {"mph", "kph", 1.609344},
    };
    for (const auto& c : cases) {
        // The offset starts at -1 so that the 0 checked below shows that the call really wrote it.
        float factor = 0.0f, offset = -1.0f;
        qel::unitconv_factor(c.from, c.to, factor, &offset);
        // The tolerance is relative, as the factors run from about 0.017 for deg to 3600 for cu
        // m/s. It leaves room for the rounding of a float, which is near 1e-7 of the value.
        EXPECT_NEAR(factor, c.expected, 2e-6 * c.expected) << c.from << " -> " << c.to;
        EXPECT_EQ(offset, 0.0f) << c.from << " -> " << c.to;
    }
}

TEST_F(UnitConversion, NoUnitWordsConvertOnlyAmongThemselves) {
    // The offset starts at 5, so a result of 0 can only come from the call.
    float factor = 0.0f, offset = 5.0f;
    qel::unitconv_factor("-", "-", factor, &offset);
    EXPECT_EQ(factor, 1.0f);
    EXPECT_EQ(offset, 0.0f);
    // Ten blanks and "!" are both unit words meaning no unit, so they convert to each other with
    // factor 1.
    qel::unitconv_factor("          ", "!", factor, &offset);
    EXPECT_EQ(factor, 1.0f);
    // The "to" word is printed before the "from" word, the reverse of the order of the arguments.
    const std::vector<std::string> m_to_none = {
        "",
        "ERROR: Unit conversion error",
        "    \"To\" and \"from\" units do not match",
        "    \"To\" Units: -",
        "    \"From\" Units: m",
    };
    EXPECT_EQ(fatal_lines([] {
                  float v = 1.0f;
                  qel::unitconv_scal("m", "-", v);
              }),
              m_to_none);
    const std::vector<std::string> blank_to_m = {
        "",
        "ERROR: Unit conversion error",
        "    \"To\" and \"from\" units do not match",
        "    \"To\" Units: m",
        "    \"From\" Units:",
    };
    // A blank word is known, so the call fails on the mismatch and not as an unknown word; its
    // line ends right after the colon.
    EXPECT_EQ(fatal_lines([] {
                  float v = 1.0f;
                  qel::unitconv_scal("          ", "m", v);
              }),
              blank_to_m);
}

TEST_F(UnitConversion, UnknownWordsStopTheRunNamingTheWord) {
    const std::vector<std::string> from_lines = {
        "",
        "ERROR: Unit conversion error",
        "    Unknown \"from\" unit type: metres",
    };
    EXPECT_EQ(fatal_lines([] {
                  float v = 1.0f;
                  // The word is passed with trailing blanks, but the message shows it without
                  // them.
                  qel::unitconv_scal("metres    ", "m", v);
              }),
              from_lines);
    const std::vector<std::string> to_lines = {
        "",
        "ERROR: Unit conversion error",
        "    Unknown \"to\" unit type: furlong",
    };
    EXPECT_EQ(fatal_lines([] {
                  float f = 0.0f;
                  // The offset argument is left out here; the word is still checked before any
                  // factor is given.
                  qel::unitconv_factor("m", "furlong", f);
              }),
              to_lines);
    // The run's log holds the same lines.
    std::ifstream log(qel::diag_file());
    std::stringstream text;
    text << log.rdbuf();
    // The line end in the searched text makes sure that nothing follows the word in the log.
    EXPECT_NE(text.str().find("    Unknown \"to\" unit type: furlong\n"), std::string::npos);
}

TEST_F(UnitConversion, LookupKeepsLeadingBlanksAndNeedsTheWholeWord) {
    // Trailing blanks are ignored, as the next check shows, but a leading blank makes the word
    // unknown.
    EXPECT_EQ(qel::unit_lookup(" m").status, -1);
    EXPECT_EQ(qel::unit_lookup("m   ").family, qel::unit_length);
    EXPECT_EQ(qel::unit_lookup("m   ").index, 4);
    EXPECT_EQ(qel::unit_lookup("CU FT/HR").family, qel::unit_discharge);
    EXPECT_EQ(qel::unit_lookup("CU FT/HR").index, 5);
    const qel::unit_entry_id missing = qel::unit_lookup("parsec");
    // A failed lookup gives family and index 0, so callers must look at status first.
    EXPECT_EQ(missing.status, -1);
    EXPECT_EQ(missing.family, 0);
    EXPECT_EQ(missing.index, 0);
    // Card readers cut unit words to ten characters.
    const std::string_view long_velocity = "meters/second";
    EXPECT_EQ(qel::unit_lookup(long_velocity).family, qel::unit_velocity);
    // The cut leaves "meters/sec", which is not in the table although the full word is.
    EXPECT_EQ(qel::unit_lookup(long_velocity.substr(0, 10)).status, -1);
    const std::string_view kph = "kilometers/hour";
    // Here the cut leaves "kilometers", a valid length. The lookup succeeds with the wrong family,
    // and the error appears only when the word is paired with a velocity, as in the lines expected
    // below.
    EXPECT_EQ(qel::unit_lookup(kph.substr(0, 10)).family, qel::unit_length);
    const std::vector<std::string> mismatch = {
        "",
        "ERROR: Unit conversion error",
        "    \"To\" and \"from\" units do not match",
        "    \"To\" Units: m/s",
        "    \"From\" Units: kilometers",
    };
    EXPECT_EQ(fatal_lines([&] {
                  float v = 1.0f;
                  qel::unitconv_scal(kph.substr(0, 10), "m/s", v);
              }),
              mismatch);
}

TEST_F(UnitConversion, VectorConversionIsTheSameSerialAndThreaded) {
    // The two lengths differ by one, so both an even and an odd count are converted.
    for (std::size_t n : {5000u, 5001u}) {
        std::vector<float> v(n);
        for (std::size_t i = 0; i < n; ++i) v[i] = 0.37f * static_cast<float>(i) - 11.0f;
        std::vector<float> expected = v;
        // The scalar call supplies the expected values. They are compared for exact equality, so
        // the vector form must round each element just as the scalar form does, however the work
        // is divided.
        for (auto& e : expected) qel::unitconv_scal("fahrenheit", "kelvin", e);
        qel::unitconv_vec("fahrenheit", "kelvin", v);
        EXPECT_EQ(v, expected) << "n = " << n;
    }
    // A bad word stops the run even when there is nothing to convert.
    EXPECT_FALSE(fatal_lines([] { qel::unitconv_vec("m", "s", {}); }).empty());
}

}  // namespace
