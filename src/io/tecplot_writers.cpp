#include "io/tecplot_writers.hpp"

#include <algorithm>
#include <vector>

#include "control/fixed_format.hpp"
#include "control/gravity.hpp"
#include "control/messages.hpp"
#include "control/team_region.hpp"
#include "io/text_output.hpp"

namespace qel {

namespace {

constexpr float dry_marker = -999.0f;

// The values of cells lo..hi (lines of tecplot_values_per_line values, the
// last line of the block shorter). With `wet`, a cell that holds no water
// carries the dry marker.
template <class T>
void block_lines(std::string& out, const vec1<T>& field, int lo, int hi, int n, const vec1<int>* wet) {
    const auto have = static_cast<int>(field.size());
    const int have_wet = wet != nullptr ? static_cast<int>(wet->size()) : 0;
    for (int i = lo; i <= hi; ++i) {
        // Cells past the end of a field kept for active cells only: -999.
        const bool dry = i <= have_wet && (*wet)(i) == 0;
        out += i <= have && !dry ? free_field(field(i)) : free_field(dry_marker);
        if (static_cast<std::size_t>(i) % tecplot_values_per_line == 0 || i == n) out += '\n';
    }
}

template <class T>
void block(std::string& s, const vec1<T>* field, int n, const char* name, const vec1<int>* wet = nullptr) {
    if (field == nullptr) diag_error("Tecplot output: field missing: ", name);
    // Output values are light work: below their count a block is formatted
    // by the calling thread.
    if (!team_pays(n, work_kind::light_cells)) {
        block_lines(s, *field, 1, n, n, wet);
        return;
    }
    // Whole lines per chunk, formatted in parallel and joined in order.
    const int per_line = static_cast<int>(tecplot_values_per_line);
    const int nlines = (n + per_line - 1) / per_line;
    const int nchunks = 64;
    std::vector<std::string> parts(static_cast<std::size_t>(nchunks));
    each_cell(0, nchunks - 1, loop_work{n, work_kind::light_cells}, [&](int c) {
        const int l0 = static_cast<int>(static_cast<long long>(nlines) * c / nchunks);
        const int l1 = static_cast<int>(static_cast<long long>(nlines) * (c + 1) / nchunks);
        if (l1 > l0)
            block_lines(parts[static_cast<std::size_t>(c)], *field, l0 * per_line + 1,
                        std::min(n, l1 * per_line), n, wet);
    });
    for (const std::string& p : parts) s += p;
}

}  // namespace

std::string tecplot_zone_text(const tecplot_fields& f, bool history) {
    std::string s;
    s += " title= \"QEL2D Results\"\n";
    s += " variables = \"x\",\"y\",\"u\",\"v\",\n";
    s += " \"uv\",\"h\",\"zs\",\"zb\",\"taub\",\"vis\",\"iwet\"\n";
    if (f.sed_on) s += " ,\"sed\"\n";
    if (f.sal_on) s += " ,\"sal\"\n";
    if (f.waves_on)
        s += history
                 ? " ,\"wavestrx\",\"wavestry\",  \"waveh\",\"wavet\",\"waveob\",\"wavangle\",\"wavediss\"\n"
                 : " ,\"wavestrx\",\"wavestry\", \"waveh\",\"wavet\",\"waveob\",\"waveangle\",\"wavediss\"\n";
    if (f.wind_on) s += " ,\"tauwindx\",\"tauwindy\"\n";
    if (f.pres_on) s += " ,\"pressatm\"\n";
    if (history)
        s += free_line("zone t=\"", f.timesecs / 3600.0f, "\",    f=block,") + "\n";
    else
        s += " zone f=block,\n";
    s += free_line("i =", f.n) + "\n";

    const int n = f.n;
    // The water's own fields carry the dry marker where no water is, as in
    // the model-data files; positions, bed and forcing fields keep their values.
    const vec1<int>* w = f.wet;
    block(s, f.x, n, "x");
    block(s, f.y, n, "y");
    block(s, f.u, n, "u", w);
    block(s, f.v, n, "v", w);
    block(s, f.uv, n, "uv", w);
    block(s, f.h, n, "h", w);
    {
        // zs = p/g
        if (f.p == nullptr) diag_error("Tecplot output: field missing: ", "zs");
        vec1<float> zs(f.p->size());
        for (std::size_t i = 1; i <= f.p->size(); ++i)
            zs(static_cast<std::ptrdiff_t>(i)) = (*f.p)(static_cast<std::ptrdiff_t>(i)) * flow_grav_inv;
        block(s, &zs, n, "zs", w);
    }
    block(s, f.zb, n, "zb");
    block(s, f.taub, n, "taub", w);
    block(s, f.vis, n, "vis", w);
    block(s, w != nullptr ? w : f.iwet, n, "iwet");
    if (f.sed_on) block(s, f.sed, n, "sed", w);
    if (f.sal_on) block(s, f.sal, n, "sal", w);
    if (f.waves_on) {
        block(s, f.wavestrx, n, "wavestrx", w);
        block(s, f.wavestry, n, "wavestry", w);
        block(s, f.whgt, n, "waveh", w);
        block(s, f.wper, n, "wavet", w);
        block(s, f.worb, n, "waveob", w);
        block(s, f.wang, n, "waveangle", w);
        block(s, f.wdiss, n, "wavediss", w);
    }
    if (f.wind_on) {
        block(s, f.tauwindx, n, "tauwindx");
        block(s, f.tauwindy, n, "tauwindy");
    }
    if (f.pres_on) block(s, f.pressatm, n, "pressatm");
    return s;
}

void write_tecplot_snap(const std::string& file, const tecplot_fields& f) {
    text_file_replace(file, tecplot_zone_text(f, false));
}

text_file_appender open_tecplot_history(const std::string& file) {
    // an earlier file goes through an empty one renamed over it
    text_file_replace(file, "");
    text_file_appender out(file);
    if (!out.is_open()) diag_error("Could not write file: ", file);
    return out;
}

void write_tecplot_zone(text_file_appender& hist, const std::string& file, const tecplot_fields& f) {
    if (!hist.write(tecplot_zone_text(f, true))) diag_error("Could not write file: ", file);
}

}  // namespace qel
