#pragma once
// Fixture of the end-to-end tests: a fresh scratch folder per test, files
// written into it, and the qel executable run there with standard input from
// /dev/null (not a terminal). Output goes to stdout.txt and stderr.txt.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/test_command.hpp"
#include "support/test_files.hpp"

namespace qel::runtest {

namespace fs = std::filesystem;

// The text of README.md or a file of docs/ (a path from the project root)
// with every run of blanks and line breaks as one blank.
inline std::string doc_text(const std::string& doc) {
    std::ifstream in((fs::path(QEL_FIXTURES) / "../.." / doc).lexically_normal());
    std::ostringstream s;
    s << in.rdbuf();
    std::string text, word;
    std::istringstream words(s.str());
    while (words >> word) text += (text.empty() ? "" : " ") + word;
    return text;
}

// An nx x ny Cartesian grid of square cells of side d, every cell active at
// one depth.
inline std::string channel_cart(int nx, int ny, float d, float depth) {
    std::string t = "GRID_NUMBER_CELLS_X " + std::to_string(nx) + "\nGRID_NUMBER_CELLS_Y " +
                    std::to_string(ny) + "\nGRID_RESOLUTION_X_BEGIN\n";
    for (int k = 0; k < nx; ++k) t += std::to_string(d) + "\n";
    t += "GRID_RESOLUTION_X_END\nGRID_RESOLUTION_Y_BEGIN\n";
    for (int k = 0; k < ny; ++k) t += std::to_string(d) + "\n";
    t += "GRID_RESOLUTION_Y_END\nGRID_DEPTHS_BEGIN\n";
    for (int k = 0; k < nx * ny; ++k) t += std::to_string(depth) + "\n";
    t += "GRID_DEPTHS_END\nGRID_ACTIVITY_BEGIN\n";
    for (int k = 0; k < nx * ny; ++k) t += "1\n";
    return t + "GRID_ACTIVITY_END\n";
}

// A telescoping basin 1000 m by 400 m of one depth: two columns of 100 m
// cells in the west (cells 1 to 8), two of 200 m cells (9 to 12), four of
// 100 m cells in the east (13 to 28), each part numbered row by row, so
// that each 200 m cell meets two 100 m cells across its west or east side.
// Each record lists the neighbours across each side (north, east, south,
// west), two slots per side.
inline std::string tel_basin(float depth) {
    struct cell {
        float x, y, s;
    };
    std::vector<cell> c;
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 2; ++i) c.push_back({100.0f * i + 50.0f, 100.0f * j + 50.0f, 100.0f});
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i) c.push_back({200.0f + 200.0f * i + 100.0f, 200.0f * j + 100.0f, 200.0f});
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) c.push_back({600.0f + 100.0f * i + 50.0f, 100.0f * j + 50.0f, 100.0f});
    // neighbours across side s (0 north, 1 east, 2 south, 3 west) in the
    // order of its two slots
    const auto side = [&](const cell& a, int s) {
        std::vector<std::pair<float, int>> nb;
        for (std::size_t k = 0; k < c.size(); ++k) {
            const cell& b = c[k];
            const float reach = 0.5f * (a.s + b.s) - 1.0f, gap = 0.5f * (a.s + b.s);
            const bool across_y = std::fabs(a.x - b.x) < reach, across_x = std::fabs(a.y - b.y) < reach;
            if ((s == 0 && across_y && std::fabs(b.y - a.y - gap) < 1e-3f) ||
                (s == 2 && across_y && std::fabs(a.y - b.y - gap) < 1e-3f))
                nb.push_back({b.x, static_cast<int>(k) + 1});
            if ((s == 1 && across_x && std::fabs(b.x - a.x - gap) < 1e-3f) ||
                (s == 3 && across_x && std::fabs(a.x - b.x - gap) < 1e-3f))
                nb.push_back({b.y, static_cast<int>(k) + 1});
        }
        std::sort(nb.begin(), nb.end());
        if (s == 1 || s == 2) std::reverse(nb.begin(), nb.end());
        std::string t;
        for (std::size_t k = 0; k < 2; ++k) t += " " + std::to_string(k < nb.size() ? nb[k].second : 0);
        return t;
    };
    std::string tel = "a basin of 100 m and 200 m cells\n0 0 0 " + std::to_string(c.size()) + "\n";
    for (std::size_t k = 0; k < c.size(); ++k) {
        const cell& a = c[k];
        tel += std::to_string(k + 1) + " " + std::to_string(a.x) + " " + std::to_string(a.y) + " " +
               std::to_string(a.s) + " " + std::to_string(a.s) + " " + side(a, 0) + side(a, 1) + side(a, 2) +
               side(a, 3) + " " + std::to_string(depth) + "\n";
    }
    return tel;
}

// A rectilinear Cartesian grid of nx x ny cells of dx by dy, every cell
// active, the depth of column i depth(i) in every row (a beach along y).
template <class Size, class Depth>
std::string beach_cart(int nx, int ny, Size dx, Size dy, Depth depth) {
    std::ostringstream cart;
    cart << "GRID_TYPE RECTILINEAR\nGRID_NUMBER_CELLS_X " << nx << "\nGRID_NUMBER_CELLS_Y " << ny
         << "\nGRID_RESOLUTION_X_BEGIN\n";
    for (int i = 1; i <= nx; ++i) cart << dx << "\n";
    cart << "GRID_RESOLUTION_X_END\nGRID_RESOLUTION_Y_BEGIN\n";
    for (int j = 1; j <= ny; ++j) cart << dy << "\n";
    cart << "GRID_RESOLUTION_Y_END\nGRID_DEPTHS_BEGIN\n";
    for (int j = 1; j <= ny; ++j)
        for (int i = 1; i <= nx; ++i) cart << depth(i) << "\n";
    cart << "GRID_DEPTHS_END\nGRID_ACTIVITY_BEGIN\n";
    for (int k = 0; k < nx * ny; ++k) cart << "1\n";
    cart << "GRID_ACTIVITY_END\n";
    return cart.str();
}

// A 2dm mesh of nx x ny squares of side d, each split into two triangles
// along its diagonal from the south-west corner, node (i, j) numbered
// 1 + i + j (nx + 1) at (d i, d j) with the bed depth depth(x, y) (m,
// positive down), followed by `strings` (its node string lines).
template <class Size, class Depth>
std::string split_square_mesh(int nx, int ny, Size d, Depth depth, const std::string& strings) {
    const auto node = [nx](int i, int j) { return 1 + i + j * (nx + 1); };
    std::ostringstream f;
    f << "MESH2D\n";
    int e = 0;
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            const int a = node(i, j), b = node(i + 1, j), c = node(i + 1, j + 1), q = node(i, j + 1);
            f << "E3T " << ++e << ' ' << a << ' ' << b << ' ' << c << " 1\n";
            f << "E3T " << ++e << ' ' << a << ' ' << c << ' ' << q << " 1\n";
        }
    for (int j = 0; j <= ny; ++j)
        for (int i = 0; i <= nx; ++i)
            f << "ND " << node(i, j) << ' ' << d * static_cast<Size>(i) << ' ' << d * static_cast<Size>(j)
              << ' ' << depth(d * static_cast<Size>(i), d * static_cast<Size>(j)) << '\n';
    return f.str() + strings;
}

// The node string line of the nodes (i, j) of a split_square_mesh of nx
// columns from `from` to `to` (inclusive), one index fixed: along the west
// edge (i = 0, j from..to) or the south edge (j = 0, i from..to).
inline std::string mesh_edge_string(int nx, bool west, int from, int to) {
    std::string s = "NS";
    for (int k = from; k <= to; ++k) {
        const int id = west ? 1 + k * (nx + 1) : 1 + k;
        s += " " + std::to_string(k == to ? -id : id);
    }
    return s + "\n";
}

// The inputs of a small coupled beach: 1:40, 40 x 6 cells of 3 m across and
// 25 m along the shore, from 3 m depth to dry land (beach.cart); beach.bid
// with the strings 1 the seaward column, 2 the south row, 3 the north row;
// the wave model's waves/beach.sim, .opt and .dep, and waves/beach.spc of
// one record a scale, each a narrow peak at 0.125 Hz in direction bin 22
// (20 degrees off the shore normal, bins of 5 degrees) times its scale.
inline std::vector<std::pair<std::string, std::string>> small_wave_beach_files(
    const std::vector<double>& scales) {
    constexpr int nx = 40, ny = 6;
    const auto depth = [](int i) { return 3.0 - (i - 0.5) * 3.0 / 40.0; };
    std::ostringstream dep, bid, spc;
    bid << "3\n" << ny << "\n";
    for (int j = 1; j <= ny; ++j) bid << 1 + (j - 1) * nx << "\n";
    bid << nx << "\n";
    for (int i = 1; i <= nx; ++i) bid << i << "\n";
    bid << nx << "\n";
    for (int i = 1; i <= nx; ++i) bid << i + (ny - 1) * nx << "\n";
    dep << nx << " " << ny << " 3 25\n";
    for (int j = 1; j <= ny; ++j)
        for (int i = 1; i <= nx; ++i) dep << depth(i) << (i < nx ? " " : "\n");
    static const double column[34] = {0,           0,          0,           0,           0,
                                      9.16971e-21, 3.9574e-14, 1.06192e-08, 0.000177173, 0.183795,
                                      11.8548,     47.5423,    11.8548,     0.183795,    0.000177173,
                                      1.06192e-08, 3.9574e-14, 9.16971e-21};
    spc << "34 35\n";
    for (int f = 0; f < 34; ++f) spc << 0.04 + 0.01 * f << (f < 33 ? " " : "\n");
    for (std::size_t r = 1; r <= scales.size(); ++r) {
        spc << r << " 0 0 0.1 0\n";
        for (int f = 0; f < 34; ++f)
            for (int d = 1; d <= 35; ++d)
                spc << (d == 22 ? column[f] * scales[r - 1] : 0.0) << (d < 35 ? " " : "\n");
    }
    return {{"beach.cart", beach_cart(nx, ny, 3, 25, depth)},
            {"beach.bid", bid.str()},
            {"waves/beach.dep", dep.str()},
            {"waves/beach.sim", "QEL       0.0 0.0 0.0\nOPTS  beach.opt\nDEP   beach.dep\nSPEC  beach.spc\n"},
            {"waves/beach.opt", "0 0 1 1 0 0 0 0 0 0 0.0 0.0 0.5 0.3 2 0 0 0 0 0 0 1 1 0 0\n0\n"},
            {"waves/beach.spc", spc.str()}};
}

// Wind curves speed.xys and dir.xys for a day that moves water to and fro
// in a closed basin: 30 m/s in the even hours, from the west (h = 0, 4, 8,
// ...) and from the east (h = 2, 6, 10, ...) by turns, calm in the odd ones
// (WIND_SPEED_CURVE speed.xys, WIND_DIRECTION_CURVE dir.xys).
inline std::vector<std::pair<std::string, std::string>> turning_wind_curves() {
    std::string speed = "XYS 1 25 \"speed\"\n", dir = "XYS 2 25 \"dir\"\n";
    for (int h = 0; h <= 24; ++h) {
        speed += std::to_string(h) + (h % 2 == 0 ? " 30\n" : " 0\n");
        dir += std::to_string(h) + (h % 4 < 2 ? " 270\n" : " 90\n");
    }
    return {{"speed.xys", speed}, {"dir.xys", dir}};
}

// A 4 x 3 Cartesian grid of 100 m cells, 2 m deep, every cell active.
// `rows` lines of `n` copies of `v` (the rows of a wave grid's field file).
inline std::string value_rows(int rows, int n, const std::string& v) {
    std::string t;
    for (int r = 0; r < rows; ++r) {
        for (int k = 0; k < n; ++k) t += (k ? " " : "") + v;
        t += "\n";
    }
    return t;
}

inline std::string basin_cart() {
    return testgrid::basin_cart_text();
}

// Every regular file of the folder (and of its subfolders, with `below`)
// with its content, by its name relative to the folder.
inline std::map<std::string, std::string> files_in(const fs::path& dir, bool below) {
    std::map<std::string, std::string> files;
    const auto take = [&](const fs::directory_entry& e) {
        if (!e.is_regular_file()) return;
        std::ifstream f(e.path(), std::ios::binary);
        std::ostringstream s;
        s << f.rdbuf();
        files[fs::relative(e.path(), dir).string()] = s.str();
    };
    if (below) {
        for (const auto& e : fs::recursive_directory_iterator(dir)) take(e);
    } else {
        for (const auto& e : fs::directory_iterator(dir)) take(e);
    }
    return files;
}

class program_fixture : public ::testing::Test {
protected:
    // `prefix` names the scratch folder after the test group.
    explicit program_fixture(std::string prefix) : prefix_(std::move(prefix)) {}

    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               (prefix_ + std::to_string(::getpid()) + "_" + testfiles::test_folder_name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Empties the scratch folder, for the next case of a table.
    void clear() {
        for (const auto& e : fs::directory_iterator(dir_)) fs::remove_all(e.path());
    }

    void write(const std::string& name, const std::string& text) {
        fs::create_directories((dir_ / name).parent_path());
        std::ofstream(dir_ / name) << text;
    }

    // A calm sea of eight records over the 8 x 6 wave grid of 50 m cells,
    // 2 m deep, in waves/: the simulation file m.sim (with `sim_more` after
    // its spectrum line), the options file m.opt of `options`, the depths
    // m.dep and the spectra m.spc, three frequencies of no energy.
    void write_calm_sea(const std::string& options, const std::string& sim_more = "") {
        write("waves/m.sim", "QEL       0.0 0.0 0.0\nOPTS  m.opt\nDEP   m.dep\nSPEC  m.spc\n" + sim_more);
        write("waves/m.opt", options);
        std::ostringstream dep, spc;
        dep << "8 6 50.0\n";
        for (int j = 1; j <= 6; ++j)
            for (int i = 1; i <= 8; ++i) dep << "2.0" << (i < 8 ? ' ' : '\n');
        write("waves/m.dep", dep.str());
        spc << "3 35\n0.08 0.1 0.12\n";
        for (int r = 1; r <= 8; ++r) {
            spc << r << " 0 0 0.1 0\n";
            for (int f = 1; f <= 3; ++f)
                for (int k = 1; k <= 35; ++k) spc << "0.0" << (k < 35 ? ' ' : '\n');
        }
        write("waves/m.spc", spc.str());
    }

    // The example folder examples/<example> copied into the scratch folder,
    // its card file `cards` with each regex of `edits` replaced by its text.
    void copy_example(const std::string& example, const std::string& cards,
                      const std::vector<std::pair<std::string, std::string>>& edits) {
        const fs::path src = (fs::path(QEL_FIXTURES) / "../../examples" / example).lexically_normal();
        fs::copy(src, dir_, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        std::ifstream in(dir_ / cards);
        std::stringstream text;
        text << in.rdbuf();
        in.close();
        std::string edited = text.str();
        for (const auto& [from, to] : edits) edited = std::regex_replace(edited, std::regex(from), to);
        std::ofstream(dir_ / cards) << edited;
    }

    // Copies `files` of the scratch folder into its subfolder alone/ and
    // runs qel there with `args`, as run does: the run left alone that a
    // test compares the files of a stopped or disturbed run with.
    int run_alone(std::initializer_list<const char*> files, const std::string& args, int timeout_s = 120) {
        fs::create_directories(dir_ / "alone");
        for (const char* f : files)
            fs::copy(dir_ / f, dir_ / "alone" / f, fs::copy_options::overwrite_existing);
        const std::string cmd = "cd '" + (dir_ / "alone").string() + "' && timeout " + std::to_string(timeout_s) +
                                " '" + QEL_EXE + "' " + args + " </dev/null >stdout.txt 2>stderr.txt";
        const int st = std::system(cmd.c_str());
        return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    }

    // Runs qel with `args`; returns the exit status. A run that hangs is
    // stopped after `timeout_s` seconds and shows as status 124.
    int run(const std::string& args, int timeout_s = 60) {
        const std::string cmd = "cd '" + dir_.string() + "' && timeout " + std::to_string(timeout_s) + " '" +
                                QEL_EXE + "' " + args + " </dev/null >stdout.txt 2>stderr.txt";
        const int st = std::system(cmd.c_str());
        return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    }

    // A channel of 20 x 3 cells of 100 m, 2 m deep, in chan.cart, with its
    // west column as cell string 1 and its east column as string 2 of
    // str.bid; returns the boundary cards that feed string 1 with 30 m^3/s
    // and hold string 2 at level 0.
    std::string write_fed_channel() {
        write("chan.cart", channel_cart(20, 3, 100.0f, 2.0f));
        write("str.bid", "2\n3\n1 21 41\n3\n20 40 60\n");
        return "BOUNDARY_BEGIN\nCELLSTRING str.bid 1\nFLUX_BEGIN\nFLUX_UNITS "
               "CUBIC_METERS_PER_SECOND_PER_BOUNDARY\n"
               "FLUX_VALUE 30\nEND\nBOUNDARY_END\n"
               "BOUNDARY_BEGIN\nCELLSTRING str.bid 2\nWSE_BEGIN\nWSE_CONSTANT 0.0\nEND\nBOUNDARY_END\n";
    }

    std::vector<std::string> lines(const std::string& name) const {
        std::ifstream f(dir_ / name);
        std::vector<std::string> out;
        for (std::string l; std::getline(f, l);) out.push_back(l);
        return out;
    }
    bool has_line(const std::string& name, const std::string& line) const { return count(name, line) > 0; }
    long count(const std::string& name, const std::string& line) const {
        const auto l = lines(name);
        return std::count(l.begin(), l.end(), line);
    }
    // The number on the first line that starts with `label` (an
    // end-of-run summary line), or 1e30 and a failure when none does.
    static double summary_value(const std::vector<std::string>& l, const std::string& label) {
        for (const std::string& x : l)
            if (x.rfind(label, 0) == 0) return std::stod(x.substr(label.size()));
        ADD_FAILURE() << "no line " << label;
        return 1e30;
    }
    // Index of the first line equal to `line` at or after `from`, or -1.
    long find(const std::vector<std::string>& l, const std::string& line, long from = 0) const {
        for (long k = from; k < static_cast<long>(l.size()); ++k)
            if (l[static_cast<std::size_t>(k)] == line) return k;
        return -1;
    }

    // Runs h5dump with `args` and returns what it printed (standard error
    // included); `code` takes its exit status, -1 when it could not run.
    std::string h5dump(const std::string& args, int& code) const {
        return testfiles::run_command("h5dump " + args + " 2>&1", code);
    }

    std::string prefix_;
    fs::path dir_;
};

}  // namespace qel::runtest
