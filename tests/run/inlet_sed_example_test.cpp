// The sediment inlet example (examples/inlet-sed), with one grain size and
// with three size classes: a day of tide on the small inlet of
// scripts/make_inlet_2dm.py ends with status 0, its log holds the sediment
// summary, the iteration lines of the steps and the balance table, and
// scripts/check_inlet_sed.py finds the throat scoured, the flood and ebb
// shoals grown and every field a number; the three-class run also coupled
// with the wave model, run every hour, for half a day. The bed gains only what enters:
// at the end of the run the balance and every row of the table that makes
// or loses sediment (the unscaled load of shallow cells, the bounded
// concentrations, a graded bed's sorting) together come to less than 1e-4
// of the gross erosion (before, 2.5 to 3 % of it, made around the two
// drying events at the back of the bay), the balance alone and each size
// class's to 1e-6 of the erosion, and no step warns of a large bed
// change (three did with three classes, where cells at the edge of the
// flats ran at 1.4 m/s in 6 cm of water). The bed of the morphology file at the start is the mesh's own:
// its Depth at 0 h equals the .2dm depth at every node, and no wet node
// lies below the bed at any hour.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "program_fixture.hpp"

namespace {

namespace fs = std::filesystem;

class InletSedExample : public qel::runtest::program_fixture, public ::testing::WithParamInterface<const char*> {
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

// The balance of the last table of the log: the Balance column of its
// cumulative row plus that of every row after the net row, and the
// cumulative erosion (m^3, with the morphologic factor).
struct table_end {
    double made = 0.0, erosion = 0.0, balance = 0.0;
    int rows = 0;
    // of each size class's cumulative row: its balance over its erosion
    double worst_class = 0.0;
    int classes = 0;
};
table_end last_table(const std::string& log) {
    table_end t;
    const std::size_t at = log.rfind(" Cumulative    ");
    if (at == std::string::npos) return t;
    std::istringstream in(log.substr(at));
    std::string line;
    while (std::getline(in, line) && line.size() > 15) {
        const std::string label = line.substr(0, 15);
        std::istringstream v(line.substr(15));
        double storage, efflux, erosion, deposition, balance;
        if (!(v >> storage >> efflux >> erosion >> deposition >> balance)) break;
        if (label == " Cumulative    ") {
            t.made += balance;
            t.balance = balance;
            t.erosion = erosion;
        } else if (label.rfind(" Cummulative_", 0) == 0) {
            ++t.classes;
            t.worst_class = std::max(t.worst_class, std::fabs(balance) / std::max(-erosion, 1.0e-30));
        } else if (label == " Unscaled Load " || label == " Bounded Conc. " || label == " Bed Sorting   ") {
            t.made += balance;
            ++t.rows;
        }
    }
    return t;
}

// The three-class run coupled with the wave model, run every hour for half
// a day: a wave grid of 50 x 60 cells of 50 m over the inlet's mesh (its
// bed the mesh's, from scripts/make_inlet_2dm.py), the waves of the plane
// beach example (Hs 1 m, Tp 10 s) coming straight from the south, their
// transport on.
constexpr const char* coupled = "inlet_sed3_coupled";
void write_coupled_case(const fs::path& root, const fs::path& dir, int& code, std::string& out) {
    const std::string py =
        "import importlib.util, os\n"
        "s = importlib.util.spec_from_file_location('mk', '" + (root / "scripts/make_inlet_2dm.py").string() + "')\n"
        "mk = importlib.util.module_from_spec(s); s.loader.exec_module(mk)\n"
        "os.makedirs('waves', exist_ok=True)\n"
        "ni, nj, d = 50, 60, 50.0\n"
        "rows = [' '.join('%.3f' % mk.depth(3000 - (j - 0.5) * d, (i - 0.5) * d) for i in range(1, ni + 1))\n"
        "        for j in range(nj, 0, -1)]\n"
        "open('waves/inlet.dep', 'w').write('%d %d %.1f %.1f\\n' % (ni, nj, d, d) + '\\n'.join(rows) + '\\n')\n"
        "open('waves/inlet.sim', 'w').write('QEL       3000.0 0.0 90.0\\nOPTS  inlet.opt\\nDEP   inlet.dep\\n'\n"
        "                                   'SPEC  inlet.spc\\nKOLF  inlet_waves.h5\\n')\n"
        "w = '" + (root / "examples/plane-beach/waves/plane_beach").string() + "'\n"
        "open('waves/inlet.opt', 'w').write(open(w + '.opt').read())\n"
        "spc = [(' '.join(l.split()[2:] + ['0', '0']) if len(l.split()) == 35 else l)\n"
        "       for l in open(w + '.spc').read().split('\\n')]\n"
        "open('waves/inlet.spc', 'w').write('\\n'.join(spc))\n"
        "c = open('inlet_sed3.qecards').read().replace('DURATION_RUN 24.0 hrs', 'DURATION_RUN 12.0 hrs')\n"
        "c = c.replace('GLOBAL_SEDIMENT_BALANCE ON', 'GLOBAL_SEDIMENT_BALANCE ON\\nWAVE_SIM_FILE waves/inlet.sim\\n'\n"
        "              'STEERING_INTERVAL 1.0 hrs\\nWAVE_INDUCED_SED_TRANS ON')\n"
        "open('" + std::string(coupled) + ".qecards', 'w').write(c)\n";
    std::ofstream(dir / "coupled.py") << py;
    out = qel::testfiles::run_command("cd '" + dir.string() + "' && python3 coupled.py 2>&1", code);
}

TEST_P(InletSedExample, DayScoursTheThroatBuildsTheShoalsAndKeepsTheSediment) {
    const std::string name = GetParam();
    fs::copy(root() / "examples/inlet-sed", dir_, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    int code = 0;
    std::string out = qel::testfiles::make_inlet_mesh(dir_ / "inlet.2dm", code);
    ASSERT_EQ(code, 0) << out;
    if (name == coupled) {
        write_coupled_case(root(), dir_, code, out);
        ASSERT_EQ(code, 0) << out;
    }
    ASSERT_EQ(run(name + ".qecards", 120), 0) << "see " << (dir_ / "stdout.txt");
    const std::string log = text("QEL_DIAG.txt");
    EXPECT_NE(log.find("Sediment Transport:             ON"), std::string::npos);
    EXPECT_NE(log.find(" Sediment: iter      Ctk_res"), std::string::npos);
    EXPECT_NE(log.find("Global Sediment Balance Log:  ON"), std::string::npos);
    EXPECT_NE(log.find(" Sediment Balance Volumes, m^3 (Including Morphologic Acceleration Factor)"),
              std::string::npos);
    EXPECT_EQ(text("stdout.txt").find("ERROR"), std::string::npos);
    EXPECT_EQ(log.find("Large bed change"), std::string::npos);
    const table_end t = last_table(log);
    ASSERT_LT(t.erosion, -1.0e3);
    EXPECT_GE(t.rows, 2);
    EXPECT_LT(std::fabs(t.made), 1.0e-4 * -t.erosion) << "made " << t.made << " m^3, erosion " << t.erosion;
    // The balance itself, and that of each class, reads the rounding of the
    // run: the relaxed solves' own source is the bed's too where the
    // iteration stops before a graded bed's sorting has settled (7e-6 of
    // the erosion with three classes before, 9e-5 of the coarsest class's).
    EXPECT_LT(std::fabs(t.balance), 1.0e-6 * -t.erosion) << "balance " << t.balance << " m^3";
    if (name != "inlet_sed") {
        EXPECT_EQ(t.classes, 3);
    }
    EXPECT_LT(t.worst_class, 1.0e-6) << "a class's balance over its erosion";

    qel::testfiles::run_command("/usr/bin/python3 -c 'import h5py' 2>/dev/null", code);
    if (code != 0) GTEST_SKIP() << "h5py is not installed for /usr/bin/python3";
    // the waves move the bed their own way: only numbers are asked of them
    out = qel::testfiles::run_command("cd '" + dir_.string() + "' && /usr/bin/python3 '" +
                                          (root() / "scripts/check_inlet_sed.py").string() + "'" +
                                          (name == coupled ? " --finite-only" : "") +
                                          " inlet.2dm " + name + "_morph.h5 " + name + "_wse.h5 " + name +
                                          "_vel.h5 2>&1",
                                      code);
    EXPECT_EQ(code, 0) << out;
    std::cout << out;

    write("bed.py",
          "import h5py, numpy as np\n"
          "nodes = {}\n"
          "for line in open('inlet.2dm'):\n"
          "    w = line.split()\n"
          "    if w and w[0] == 'ND':\n"
          "        nodes[int(w[1])] = float(w[4])\n"
          "z = np.array([nodes[k] for k in sorted(nodes)], dtype=np.float32)\n"
          "d = h5py.File('" + name + "_morph.h5', 'r')['Simulation/Depth']\n"
          "e = h5py.File('" + name + "_wse.h5', 'r')['Simulation/Water_Elevation']\n"
          "D, E = d['Values'][()], e['Values'][()]\n"
          "same = np.array_equal(d['Times'][()], e['Times'][()]) and D.shape == E.shape\n"
          "wet = E != -999.0\n"
          "print('times', d['Times'][0], same)\n"
          "print('start depth differs at', int(np.sum(D[0] != z)), 'of', z.size, 'nodes')\n"
          "print('wet node-times', bool(wet.any()), 'below the bed', int(np.sum(wet & (E < -D))))\n");
    out = qel::testfiles::run_command("cd '" + dir_.string() + "' && /usr/bin/python3 bed.py 2>&1", code);
    ASSERT_EQ(code, 0) << out;
    EXPECT_EQ(out,
              "times 0.0 True\n"
              "start depth differs at 0 of 806 nodes\n"
              "wet node-times True below the bed 0\n");
}

INSTANTIATE_TEST_SUITE_P(Runs, InletSedExample, ::testing::Values("inlet_sed", "inlet_sed3", coupled),
                         [](const auto& info) { return std::string(info.param); });

class InletSedShortRamp : public qel::runtest::program_fixture {
protected:
    InletSedShortRamp() : program_fixture("qel_inlet_sed_ramp_") {}
};

// The three-class example under a ramp of half an hour, to 0.4 h: by then
// the jet through the throat erodes some ten times its mixing layer in a
// step. The bed gains only what the water gives it: each row after Net
// within 1e-6 of the erosion, the balance within 1e-5 of it. (Before, the
// mixing layer's fractions swung between 0 and 1 from one iteration to the
// next, and the iteration's own source, which the beds could not give,
// made 468 m^3, 3 % of the exchange, by 0.4 h; 1,393 m^3 by 2 h.)
TEST_F(InletSedShortRamp, ThreeClassesKeepTheirSediment) {
    const fs::path root = (fs::path(QEL_FIXTURES) / "../..").lexically_normal();
    copy_example(
        "inlet-sed", "inlet_sed3.qecards",
        {{"DURATION_RUN [^\n]*", "DURATION_RUN 0.4 hrs"}, {"DURATION_RAMP [^\n]*", "DURATION_RAMP 0.5 hrs"}});
    int code = 0;
    const std::string out =
        qel::testfiles::make_inlet_mesh(dir_ / "inlet.2dm", code);
    ASSERT_EQ(code, 0) << out;
    ASSERT_EQ(run("inlet_sed3.qecards", 120), 0) << "see " << (dir_ / "stdout.txt");
    std::ifstream in(dir_ / "QEL_DIAG.txt");
    std::ostringstream log;
    log << in.rdbuf();
    const table_end t = last_table(log.str());
    ASSERT_LT(t.erosion, -1.0e4);
    EXPECT_LT(std::fabs(t.made - t.balance), 1.0e-6 * -t.erosion) << "rows after Net " << t.made - t.balance;
    EXPECT_LT(std::fabs(t.balance), 1.0e-5 * -t.erosion) << "balance " << t.balance;
}

}  // namespace
