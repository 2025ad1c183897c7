// The sediment inlet example (examples/inlet-sed) with one grain size: a
// day of tide on the small inlet of scripts/make_inlet_2dm.py ends with
// status 0, its log holds the sediment summary, the iteration lines of the
// steps and the balance table, and scripts/check_inlet_sed.py finds the
// throat scoured, the flood and ebb shoals grown and every field a number.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "program_fixture.hpp"

namespace {

namespace fs = std::filesystem;

class InletSedExample : public qel::runtest::program_fixture {
protected:
    InletSedExample() : program_fixture("qel_inlet_sed_example_") {}
    static fs::path root() { return (fs::path(QEL_FIXTURES) / "../..").lexically_normal(); }
    std::string text(const std::string& name) const {
        std::ifstream in(dir_ / name);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

TEST_F(InletSedExample, OneClassDayScoursTheThroatAndBuildsTheShoals) {
    fs::copy(root() / "examples/inlet-sed", dir_, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    int code = 0;
    std::string out = qel::testfiles::run_command("python3 '" + (root() / "scripts/make_inlet_2dm.py").string() +
                                                      "' '" + (dir_ / "inlet.2dm").string() + "' 2>&1",
                                                  code);
    ASSERT_EQ(code, 0) << out;
    ASSERT_EQ(run("inlet_sed.qecards", 120), 0) << "see " << (dir_ / "stdout.txt");
    const std::string log = text("QEL_DIAG.txt");
    EXPECT_NE(log.find("Sediment Transport:             ON"), std::string::npos);
    EXPECT_NE(log.find(" Sediment: iter      Ctk_res"), std::string::npos);
    EXPECT_NE(log.find("Global Sediment Balance Log:  ON"), std::string::npos);
    EXPECT_NE(log.find(" Sediment Balance Volumes, m^3 (Including Morphologic Acceleration Factor)"),
              std::string::npos);
    EXPECT_EQ(text("stdout.txt").find("ERROR"), std::string::npos);

    qel::testfiles::run_command("/usr/bin/python3 -c 'import h5py' 2>/dev/null", code);
    if (code != 0) GTEST_SKIP() << "h5py is not installed for /usr/bin/python3";
    out = qel::testfiles::run_command("cd '" + dir_.string() + "' && /usr/bin/python3 '" +
                                          (root() / "scripts/check_inlet_sed.py").string() +
                                          "' inlet.2dm inlet_sed_morph.h5 inlet_sed_wse.h5 inlet_sed_vel.h5 2>&1",
                                      code);
    EXPECT_EQ(code, 0) << out;
    std::cout << out;
}

}  // namespace
