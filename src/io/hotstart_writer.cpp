#include "io/hotstart_writer.hpp"

#include <cmath>
#include <filesystem>
#include <system_error>

#include "control/fixed_format.hpp"
#include "control/input_guard.hpp"
#include "control/messages.hpp"
#include "control/temp_names.hpp"
#include "control/text_utils.hpp"
#include "io/global_kolf_output.hpp"
#include "io/hotstart_grid.hpp"

namespace qel {

namespace {

namespace fs = std::filesystem;

constexpr float reach_tolerance = 1.0e-5f;  // hours (0.036 s)

std::string two_digits(int nn) {
    std::string s = std::to_string(nn);
    return s.size() < 2 ? "0" + s : s;
}

// Number of whole intervals reached by time t.
long long intervals_reached(float t, float interval) {
    return static_cast<long long>(std::floor((static_cast<double>(t) + reach_tolerance) / interval));
}

bool same_file(const std::string& a, std::string_view b) {
    if (b.empty()) return false;
    std::error_code ec;
    const fs::path pa = fs::weakly_canonical(fs::path(a), ec);
    if (ec) return false;
    const fs::path pb = fs::weakly_canonical(fs::path(std::string(b)), ec);
    return !ec && pa == pb;
}

}  // namespace

std::string hotstart_class_name(std::string_view stem, int nn) {
    return std::string(stem) + "_" + two_digits(nn);
}

std::string hotstart_layer_name(std::string_view stem, int n) {
    return std::string(stem) + " (" + std::to_string(n) + ")";
}

bool hotstart_due(const hotstart_ctl& hs, float t_prev, float t) {
    if (hs.hs_single && t_prev + reach_tolerance < hs.hs_time && hs.hs_time <= t + reach_tolerance)
        return true;
    if (hs.hs_recurring && hs.hs_interval > 0.0f)
        return intervals_reached(t, hs.hs_interval) > intervals_reached(t_prev, hs.hs_interval);
    return false;
}

void write_hotstart_file(const hotstart_ctl& hs, const kolf_write_env& env, const hotstart_fields& f,
                         float t) {
    const std::string target(text_trimmed(hs.hs_file));
    const std::string tmp = temp_file_made(target, "writing");
    std::error_code ec;
    // (leftovers of a run stopped while writing went as the name was chosen;
    // this one is gone when the write fails or a stop signal cuts it short)
    temp_file_held held(tmp);
    const std::string_view dir = hs.hs_path;
    const grid_geom& g = f.grid;
    const std::size_t n = static_cast<std::size_t>(g.ncells_total);

    // The level, the velocity and the depth at a mesh's nodes are formed as
    // the global output forms them: level and velocity of the cells that
    // hold water only (-999 at a dry node), the depth from the bed at the
    // nodes. A cell carries its own level; its velocity is -999 where it
    // holds no water, as its level. The run that starts from the file takes
    // its state from the group Restart; these are what a viewer shows.
    vec1<int> wet;
    output_wet_flags(f.flow, wet);
    kolf_write_env node_env{env.grid, wet, env.nodewt, env.compression, env.reftime};
    vec1<int> node_dry;
    const bool nodes = global_node_dry(g, env.nodewt, f.flow, node_dry);
    if (nodes) node_env.node_dry = &node_dry;
    const int cells = nodes ? 0 : 1;
    write_kolf_scalar(env, tmp, dir, "Water_Pressure", f.flow.p, "m^2/s^2", t, 1);
    write_kolf_scalar(node_env, tmp, dir, "Water_Elevation", f.flow.eta, "m", t, cells);
    write_kolf_vector(node_env, tmp, dir, "Current_Velocity", f.flow.u, f.flow.v, "m/s", t, 0);

    if (f.sed_on) {
        vec1<float> work(n);
        if (vec1<float> depth; global_node_depth(g, env.nodewt, depth)) {
            write_kolf_node_scalar(env, tmp, dir, "Depth", depth, "m", t);
        } else {
            // Depth is positive downwards: -zb.
            for (std::size_t i = 1; i <= n; ++i) work(i) = -g.zb(i);
            write_kolf_scalar(env, tmp, dir, "Depth", work, "m", t, 1);
        }
        auto column = [&](const mat1<float>& a, int k) {
            for (std::size_t i = 1; i <= n; ++i) work(i) = a(i, k);
            return std::cref(work);
        };
        const int nsed = f.nsed;
        if (nsed == 1) {
            write_kolf_scalar(env, tmp, dir, "Concentration", column(*f.Ctk, 1), "kg/m^3", t, 1);
        } else {
            for (int k = 1; k <= nsed; ++k)
                write_kolf_scalar(env, tmp, dir, hotstart_class_name("Concentration", k), column(*f.Ctk, k),
                                  "kg/m^3", t, 1);
            const int nlayers = static_cast<int>(f.pbk->size());
            for (int l = 1; l <= nlayers; ++l) {
                write_kolf_scalar(env, tmp, dir, hotstart_layer_name("Thickness", l), column(*f.db, l), "m",
                                  t, 1);
                for (int k = 1; k <= nsed; ++k)
                    write_kolf_scalar(env, tmp, dir,
                                      hotstart_layer_name(hotstart_class_name("Fraction", k), l),
                                      column((*f.pbk)[static_cast<std::size_t>(l - 1)], k), "none", t, 1);
            }
        }
    }
    if (f.sal != nullptr) write_kolf_scalar(env, tmp, dir, "Salinity", *f.sal, "ppt", t, 1);
    if (f.more) f.more(env, tmp, t);
    write_hotstart_grid(tmp, g);

    fs::rename(tmp, target, ec);
    if (ec) diag_error("Could not replace hot start file: " + target, "  " + ec.message());
    held.release();
}

bool write_hotstart(const hotstart_ctl& hs, const kolf_write_env& env, const hotstart_fields& f, float t_prev,
                    float t) {
    if (!hotstart_due(hs, t_prev, t)) return false;
    diag_message(" ", "Writing Hotstart File at: " + free_number(t) + " hrs");
    write_hotstart_file(hs, env, f, t);
    return true;
}

void hotstart_check_times(const hotstart_ctl& hs, float start_hrs, float end_hrs) {
    if (!hs.hs_on) return;
    const std::string end = ", end of the run: " + free_number(end_hrs) + " hrs";
    // (the first step writes a hot start whose time lies after its start)
    if (hs.hs_single && hs.cold_start && hs.hs_time <= start_hrs + reach_tolerance)
        diag_warning("HOT_START_TIME " + free_number(hs.hs_time) + " hrs is not after the start of the run",
                     "  Hot start time: " + free_number(hs.hs_time) + " hrs, start of the run: " +
                         free_number(start_hrs) + " hrs; no hot start is written");
    if (hs.hs_single && hs.hs_time > end_hrs + reach_tolerance)
        diag_warning(
            "HOT_START_TIME " + free_number(hs.hs_time) + " hrs is after the end of the run",
            "  Hot start time: " + free_number(hs.hs_time) + " hrs" + end + "; no hot start is written");
    if (hs.hs_recurring && hs.hs_interval > 0.0f && intervals_reached(end_hrs, hs.hs_interval) < 1)
        diag_warning(
            "HOT_START_INTERVAL " + free_number(hs.hs_interval) + " hrs is longer than the run",
            "  Interval: " + free_number(hs.hs_interval) + " hrs" + end + "; no hot start is written");
}

void hotstart_check_continued_time(const hotstart_ctl& hs) {
    if (!hs.hs_on || !hs.hs_single || hs.cold_start || hs.hs_time > hs.restart_hrs + reach_tolerance) return;
    diag_warning("HOT_START_TIME " + free_number(hs.hs_time) + " hrs is not after the start of the run",
                 "  Hot start time: " + free_number(hs.hs_time) + " hrs, start of the run: " +
                     free_number(hs.restart_hrs) + " hrs; no hot start is written");
}

void hotstart_check_output_name(const hotstart_ctl& hs, std::string_view card_file,
                                std::string_view grid_file) {
    if (!hs.hs_on) return;
    const std::string out(text_trimmed(hs.hs_file));
    const auto refuse = [&out](const std::string& why) {
        diag_error("Invalid hot start file: " + out, why, "  Name another file on the HOT_START_FILE card");
    };
    const std::pair<std::string_view, std::string_view> inputs[] = {
        {"card file", card_file},
        {"grid file", grid_file},
        {"initial condition file", hs.cold_start ? std::string_view() : text_trimmed(hs.ic_file)}};
    for (const auto& [what, name] : inputs)
        if (same_file(out, name))
            refuse("  It is the " + std::string(what) + " of the run: " + std::string(name));
    // The file is written first when the run is well under way: a folder
    // that is not there would end it then.
    const fs::path folder = fs::path(out).parent_path();
    std::error_code ec;
    if (!folder.empty() && !fs::is_directory(folder, ec))
        refuse(fs::exists(folder, ec) ? "  Its folder is no folder: " + folder.string()
                                      : "  Its folder does not exist: " + folder.string());
    if (fs::is_directory(out, ec)) refuse("  It is a folder");
    // Nor any other file the run reads (a boundary curve, a dataset file)
    // or writes.
    input_guard_check_output(out, "hot start file of the HOT_START_FILE card");
}

}  // namespace qel
