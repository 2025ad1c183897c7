#include "io/ascii_dataset_writers.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <system_error>

#include "control/fixed_format.hpp"
#include "control/math_constants.hpp"
#include "control/messages.hpp"
#include "control/own_files.hpp"
#include "control/text_utils.hpp"
#include "grid/grid_geom.hpp"
#include "io/text_output.hpp"

namespace qel {

namespace {

constexpr int scat_object_id = 17255;
constexpr float time_zero = 9.99999997e-7f;  // h: a write below this starts the file

// The name of a file of the super file's own folder as the super file
// gives it: the part after the folder, so that a reader opens it from the
// super file's folder wherever the run was started.
std::string_view name_in_folder(std::string_view file) {
    return file.substr(path_folder(file).size());
}

// The super file's line of a dataset file: DATA, four blanks and the quoted name.
std::string super_data_line(std::string_view file) {
    return "DATA    \"" + std::string(name_in_folder(file)) + "\"\n";
}

std::string super_head(std::string_view prefix) {
    return "SUPER\nSCAT2D\t\"" + std::string(name_in_folder(xy_file_name(prefix))) + "\"\n";
}

// The quoted name of a super file's line; nothing when it holds none.
std::optional<std::string_view> quoted_name(std::string_view line) {
    const std::size_t a = line.find('"'), b = line.rfind('"');
    if (a == std::string_view::npos || b <= a) return std::nullopt;
    return line.substr(a + 1, b - a - 1);
}

// Sine and cosine of the stored grid angle, in single precision.
struct turn {
    float c, s;
    explicit turn(float grid_angle) {
        const float theta = deg2rad_f * grid_angle;
        c = std::cos(theta);
        s = std::sin(theta);
    }
};

std::string header(std::string_view dataset, bool vector, const dat_write_env& env) {
    std::string h;
    h += "DATASET\n";
    h += "OBJTYPE \"scat2d\"\n";
    h += vector ? "BEGVEC\n" : "BEGSCL\n";
    h += "OBJID " + format_i(scat_object_id, 5) + "\n";
    h += "ND " + format_i(env.n, 6) + "\n";
    h += "NC " + format_i(env.n, 6) + "\n";
    h += "NAME \"" + std::string(text_trimmed(dataset)) + "\"\n";
    h += "RT_JULIAN " + format_f(env.reftime, 15, 3) + "\n";
    h += "TIMEUNITS hours\n";
    return h;
}

std::string sci(float v) {
    return format_es(v, 12, 5);
}
const std::string nodata_field = "       -999.";

constexpr float dry_marker = -999.0f;

bool dry(const dat_write_env& env, int i) {
    return env.wet != nullptr && static_cast<std::size_t>(i) <= env.wet->size() && (*env.wet)(i) == 0;
}

// Writes the step block: into a new file at the run's first write of a cold
// start (at time zero when the writer keeps no list of the files begun),
// otherwise in place of the file's closing ENDDS. A hot-started run goes on
// in the files its super file lists, those of the run it continues; a file
// it does not list is another run's and is begun afresh. A file not there
// yet is started with its header. The super file lists each file once.
void write_step(std::string_view prefix, std::string_view dataset, std::string_view word, bool vector,
                const dat_write_env& env, const std::string& block) {
    namespace fs = std::filesystem;
    const std::string file = dat_file_name(prefix, word);
    const std::string sup = super_file_name(prefix);
    std::error_code ec;
    bool begin = env.timehrs < time_zero;
    if (env.begun != nullptr) {
        const bool first = std::find(env.begun->begin(), env.begun->end(), file) == env.begun->end();
        if (first) env.begun->push_back(file);
        begin = first && (env.cold_start || !super_file_lists(sup, file));
    }
    if (begin || !fs::exists(file, ec)) {
        text_file_replace(file, header(dataset, vector, env) + block);
        if (!fs::exists(sup, ec)) text_file_replace(sup, super_head(prefix));
        if (!super_file_lists(sup, file)) text_file_append(sup, super_data_line(file));
        return;
    }
    // Step back over the closing line, in the file the run wrote before
    // under the name (own_files.hpp): never one put in its place since.
    const int fd = own_file_open(file, O_RDWR);
    if (fd < 0) diag_error("Could not write file: ", file, "  " + std::string(std::strerror(errno)));
    struct stat st {};
    const off_t size = ::fstat(fd, &st) == 0 ? st.st_size : 0;
    if (size >= 6) {
        const std::size_t tail_len = size >= 7 ? 7 : 6;
        std::string tail(tail_len, '\0');
        const bool read = ::pread(fd, tail.data(), tail_len, size - static_cast<off_t>(tail_len)) ==
                          static_cast<ssize_t>(tail_len);
        std::size_t cut = 0;
        if (read && (tail.ends_with("\nENDDS\n") || tail == "ENDDS\n"))
            cut = 6;
        else if (read && tail.ends_with("ENDDS\r\n"))
            cut = 7;
        if (cut > 0 && ::ftruncate(fd, size - static_cast<off_t>(cut)) != 0) {
            const int e = errno;
            ::close(fd);
            diag_error("Could not write file: ", file, "  " + std::string(std::strerror(e)));
        }
    }
    ::close(fd);
    text_file_append(file, block);
}

std::string ts_line(const dat_write_env& env) {
    return "TS 0 " + format_f(env.timehrs, 12, 4) + "\n";
}

}  // namespace

std::string xy_file_name(std::string_view prefix) {
    return std::string(text_trimmed(prefix)) + ".xy";
}

std::string super_file_name(std::string_view prefix) {
    return std::string(text_trimmed(prefix)) + "_sol.sup";
}

int dat_cell_count(const grid_geom& g, bool debug_mode) {
    return debug_mode ? g.ncells_total : g.ncells;
}

std::string dat_file_name(std::string_view prefix, std::string_view word) {
    return std::string(text_trimmed(prefix)) + "_" + std::string(text_trimmed(word)) + ".dat";
}

std::vector<std::string> super_file_datasets(const std::string& super_file) {
    std::vector<std::string> files;
    std::ifstream in(super_file);
    const std::string folder = path_folder(super_file);
    for (std::string l; std::getline(in, l);) {
        if (!l.starts_with("DATA")) continue;
        const auto name = quoted_name(l);
        if (!name) continue;
        // (a super file of an earlier version named its files from the
        // folder its run was started in; they lie in its own folder all
        // the same)
        const std::string file = folder + std::string(name_in_folder(*name));
        if (std::find(files.begin(), files.end(), file) == files.end()) files.push_back(file);
    }
    return files;
}

bool super_file_lists(const std::string& super_file, std::string_view file) {
    const std::vector<std::string> listed = super_file_datasets(super_file);
    const std::string wanted = path_folder(super_file) + std::string(name_in_folder(file));
    return std::find(listed.begin(), listed.end(), wanted) != listed.end();
}

void keep_super_file(std::string_view prefix) {
    const std::string sup = super_file_name(prefix);
    std::ifstream in(sup, std::ios::binary);
    std::ostringstream was;
    was << in.rdbuf();
    in.close();
    std::string text = super_head(prefix);
    for (const std::string& f : super_file_datasets(sup)) text += super_data_line(f);
    if (text != was.str()) text_file_replace(sup, text);
}

void create_super_file(std::string_view prefix) {
    text_file_replace(super_file_name(prefix), super_head(prefix));
}

void write_xy_file(std::string_view prefix, std::string_view name, const grid_geom& g, int n) {
    const turn t(g.grid_angle);
    std::string s;
    s.reserve(static_cast<std::size_t>(n) * 34 + 128);
    s += "SCAT2D\nBEGSET\n";
    s += "NAME  \"" + std::string(text_trimmed(name)) + "\"\n";
    s += "ID " + format_i(scat_object_id, 5) + "\n";
    s += "DELEV 0.0\n";
    s += "IXY " + format_i(n, 6) + "\n";
    for (int i = n; i >= 1; --i) {
        // World coordinates: the local centre turned by the grid angle, plus the origin.
        const double X = g.grid_origin[0] + static_cast<double>(g.x(i) * t.c - g.y(i) * t.s);
        const double Y = g.grid_origin[1] + static_cast<double>(g.x(i) * t.s + g.y(i) * t.c);
        s += format_i(i, 8) + " " + format_f(X, 12, 5) + " " + format_f(Y, 12, 5) + "\n";
    }
    s += "ENDSET\n";
    text_file_replace(xy_file_name(prefix), s);
}

void write_dat_scalar(std::string_view prefix, std::string_view dataset, std::string_view word,
                      const vec1<float>& values, const dat_write_env& env) {
    std::string block = ts_line(env);
    block.reserve(static_cast<std::size_t>(env.n) * 13 + 32);
    for (int i = 1; i <= env.n; ++i) {
        const float v = dry(env, i) ? dry_marker : values(i);
        block += std::isnan(v) ? nodata_field : sci(v);
        block += '\n';
    }
    block += "ENDDS\n";
    write_step(prefix, dataset, word, false, env, block);
}

void write_dat_vector(std::string_view prefix, std::string_view dataset, std::string_view word,
                      const vec1<float>& values_x, const vec1<float>& values_y, const dat_write_env& env) {
    const turn t(env.grid_angle);
    std::string block = ts_line(env);
    block.reserve(static_cast<std::size_t>(env.n) * 26 + 32);
    for (int i = 1; i <= env.n; ++i) {
        const float u = values_x(i), v = values_y(i);
        if (dry(env, i)) {
            // no water: the marker in both components, not turned
            block += sci(dry_marker) + " " + sci(dry_marker);
        } else if (std::isnan(u)) {
            block += nodata_field + nodata_field;
        } else {
            // Components turned from grid axes to world axes.
            block += sci(u * t.c - v * t.s) + " " + sci(u * t.s + v * t.c);
        }
        block += '\n';
    }
    block += "ENDDS\n";
    write_step(prefix, dataset, word, true, env, block);
}

}  // namespace qel
