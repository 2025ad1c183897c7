#include "wave/text_outputs.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

#include "control/fixed_format.hpp"
#include "control/messages.hpp"
#include "control/own_files.hpp"
#include "control/temp_names.hpp"
#include "wave/setup_outputs.hpp"
#include "wave/wave_console.hpp"
#include "wave/wave_model.hpp"
#include "wave/wave_orient.hpp"

namespace qel {

wave_text_sink::~wave_text_sink() {
    if (fd >= 0) ::close(fd);
}

void wave_text_file::create(const std::string& name) {
    close();
    name_ = name;
    tmp_ = temp_file_made(name, "part");  // (leftovers of a stopped run go first)
    held_ = std::make_shared<temp_file_held>(tmp_);
    whole_ = 0;
    out_ = std::make_shared<wave_text_sink>();
    out_->fd = temp_file_open(tmp_, O_WRONLY | O_TRUNC);
    if (out_->fd < 0) fail();
}

void wave_text_file::append(const std::string& name) {
    close();
    name_ = name;
    let_go();
    out_ = std::make_shared<wave_text_sink>();
    // the file the run wrote before under this name, or one it takes up
    // now (own_files.hpp)
    out_->fd = own_file_open(name, O_RDWR | O_CREAT | O_APPEND);  // (read: its last line end)
    if (out_->fd < 0) fail();
    struct stat st {};
    whole_ = ::fstat(out_->fd, &st) == 0 ? static_cast<std::uintmax_t>(st.st_size) : 0;
    // A file that a kill cut inside the write of a record (the system copies
    // a write page by page) ends inside a line: it goes on from its last
    // line end (read and cut through the run's own descriptor).
    std::uintmax_t end = whole_;
    char c = '\n';
    while (end > 0 && ::pread(out_->fd, &c, 1, static_cast<off_t>(end - 1)) == 1 && c != '\n') --end;
    if (end < whole_) {
        if (::ftruncate(out_->fd, static_cast<off_t>(end)) != 0)
            diag_error("Could not write the wave output file " + name,
                       "  " + std::string(std::strerror(errno)));
        whole_ = end;
    }
}

void wave_text_file::line(const std::string& text) {
    if (!out_) return;
    out_->record += text;
    out_->record += '\n';
}

namespace {

// The files a wave-only run replaces keep their temporary names until its
// first record is written.
bool outputs_held = false;

}  // namespace

// The lines since the last flush are one record, written with one call: a
// run stopped at any instant leaves the file ending with a whole record.
void wave_text_file::flush_whole() {
    const char* p = out_->record.data();
    std::size_t n = out_->record.size();
    while (n > 0) {
        const ssize_t w = ::write(out_->fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) fail();
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    out_->record.clear();
    struct stat st {};
    if (::fstat(out_->fd, &st) == 0) whole_ = static_cast<std::uintmax_t>(st.st_size);
}

void wave_text_file::commit() {
    if (!out_ || tmp_.empty()) return;
    flush_whole();
    if (!outputs_held) rename_now();
}

void wave_text_file::discard() {
    if (!out_ || tmp_.empty()) return;
    out_.reset();
    std::error_code ec;
    std::filesystem::remove(tmp_, ec);
    let_go();
}

void wave_text_file::let_go() {
    if (held_) held_->release();
    held_.reset();
    tmp_.clear();
}

void wave_text_file::rename_now() {
    if (!out_ || tmp_.empty()) return;
    flush_whole();
    std::error_code ec;
    own_file_becomes(name_, tmp_);
    std::filesystem::rename(tmp_, name_, ec);
    if (ec) {
        const std::string tmp = tmp_;
        discard();
        diag_error("Could not replace the wave output file " + name_ + " with the new one " + tmp,
                   "  " + ec.message());
    }
    let_go();
}

void wave_text_file::flush() {
    if (!out_) return;
    flush_whole();
}

void wave_text_file::close() {
    if (!out_) return;
    rename_now();
    flush_whole();  // (an appended file: its last lines)
    const int fd = out_->fd;
    out_->fd = -1;
    if (::close(fd) != 0) fail();
    out_.reset();
}

void wave_text_file::fail() {
    const int err = errno;
    std::vector<std::string> lines{"Could not write the wave output file " + name_};
    if (err == ENOSPC || err == EFBIG || err == EDQUOT)
        lines.push_back("  No room for the record: " + std::string(std::strerror(err)));
    // What the record still holds is not written: the file ends with its
    // last whole record, or, new and not yet under its own name, goes.
    // (cut through the descriptor written, never by the name: own_files.hpp)
    if (tmp_.empty() && out_ && out_->fd >= 0) (void)::ftruncate(out_->fd, static_cast<off_t>(whole_));
    out_.reset();
    std::error_code ec;
    if (!tmp_.empty()) {
        std::filesystem::remove(tmp_, ec);
        let_go();
        lines.push_back("  The file is not written; a file of that name stays as it was");
    } else {
        lines.push_back("  The file keeps the records written before it");
    }
    diag_error_lines(lines);
}

namespace {

template <class F>
void each_file(wave_text_outputs& t, F f) {
    for (wave_text_file* x : {&t.wavfld, &t.brk, &t.rads, &t.total, &t.swell, &t.sea, &t.setup, &t.spec,
                              &t.selht, &t.nest, &t.wavspc, &t.nstdat, &t.pts})
        f(*x);
}

}  // namespace

void wave_outputs_hold() {
    outputs_held = true;
}

void wave_outputs_release(wave_text_outputs& t) {
    if (!outputs_held) return;
    outputs_held = false;
    each_file(t, [](wave_text_file& f) { f.commit(); });
}

void wave_outputs_discard(wave_text_outputs& t) {
    outputs_held = false;
    each_file(t, [](wave_text_file& f) { f.discard(); });
}

namespace {

// ni, nj and dx of the input grid.
std::string grid_header(const wave_model& wm) {
    const wave_grid& g = wm.grid;
    const bool odd = g.imod == 1 || g.imod == 3;
    return free_line(odd ? g.nj : g.ni, odd ? g.ni : g.nj, g.dx);
}

void open_with_header(wave_text_file& f, const std::string& name, const std::string& header) {
    f.create(name);
    f.line(header);
    f.commit();
}

}  // namespace

void wave_open_field_outputs(wave_model& wm, int run_mode) {
    wave_options& o = wm.opts;
    wave_text_outputs& t = wm.outs;
    t = wave_text_outputs{};
    if (run_mode == 3) o.irs = wm.structs.runup.empty() ? 1 : 2;
    if (o.ikolf != 0) return;
    const std::string header = grid_header(wm);
    open_with_header(t.wavfld, wm.files.wave_file, header);
    if (o.ibre >= 1) open_with_header(t.brk, wm.files.break_file, header);

    // Partition files of an earlier run ask for them again.
    // Said only when such a file was there: iwet -2 or -3 of the options
    // file itself asks for nothing to be said.
    std::error_code ec;
    bool found = false;
    if (std::filesystem::exists("total.wav", ec)) {
        o.iwet = -2;
        found = true;
    }
    if (std::filesystem::exists("swell.wav", ec)) {
        o.iwet = -3;
        found = true;
    }
    if (found) wave_print_logged({wave_line("Output file of an earlier run found: iwet =", o.iwet)});

    // The partition files: created afresh, or continued by a later cycle of
    // a file-based steering run.
    const bool later_cycle = wm.state.isteer == 1 && wm.state.iidate != 1;
    auto open_part = [&](wave_text_file& f, const char* name) {
        if (later_cycle)
            f.append(name);
        else
            open_with_header(f, name, header);
    };
    if (o.iwet == -2 || o.iwet == -3) open_part(t.total, "total.wav");
    if (o.iwet == -1 || o.iwet == -3) {
        open_part(t.swell, "swell.wav");
        open_part(t.sea, "sea.wav");
    }
    if (o.kout >= 0 && o.irs >= 1) open_with_header(t.rads, wm.files.rads_file, header);
    wave_open_setup_output(wm, header);
}

std::string wave_field_header(int wave_date, int wave_index) {
    if (wave_date <= 0) return format_i(wave_index, 8);
    if (wave_index > 9999) return format_i(wave_date, 8) + format_i(wave_index, 5);
    return format_i(wave_date / 10, 7) + format_i((wave_date % 10) * 100000 + wave_index, 6);
}

std::string wave_part_header(int wave_date, int wave_index, int isteer, int iidate) {
    if (isteer == 1 && wave_index < 10000) return free_line(iidate);
    if (wave_date != 0) return wave_field_header(wave_date, wave_index);
    return " " + format_i(wave_index, 8);
}

namespace {

// The input grid of a record and the computational cell of an input cell.
struct input_view {
    int imod, NI, NJ;
    explicit input_view(const wave_grid& g)
        : imod(g.imod),
          NI(g.imod == 1 || g.imod == 3 ? g.nj : g.ni),
          NJ(g.imod == 1 || g.imod == 3 ? g.ni : g.nj) {}
    void cell(int I, int J, int& i, int& j) const { orient_cell(imod, NI, NJ, I, J, i, j); }
};

// A block of rows J = NJ..1 of the values at the input cells, 16 per line.
template <class A, class Field>
void write_block(wave_text_file& f, const input_view& v, const A& a, Field&& field) {
    using T = std::remove_cv_t<std::remove_reference_t<decltype(a(1, 1))>>;
    std::vector<T> row(static_cast<std::size_t>(v.NI));
    for (int J = v.NJ; J >= 1; --J) {
        for (int I = 1; I <= v.NI; ++I) {
            int i = 0, j = 0;
            v.cell(I, J, i, j);
            row[static_cast<std::size_t>(I - 1)] = a(i, j);
        }
        for (const auto& l : values_per_line(std::span<const T>(row), 16, field)) f.line(l);
    }
}

std::string f73(float x) {
    return format_f(x, 7, 3);
}
std::string f51(float x) {
    return format_f(x, 5, 1);
}
std::string f61(float x) {
    return format_f(x, 6, 1);
}

}  // namespace

void wave_write_field_forcing(wave_model& wm) {
    const wave_options& o = wm.opts;
    wave_text_outputs& t = wm.outs;
    if (o.ikolf != 0 || wm.state.npass == 1) return;
    const wave_fields& f = wm.solver.fields;
    const input_view v(wm.grid);
    const std::string head = wave_field_header(wm.state.wave_date, wm.state.wave_index);
    if (o.ibre >= 2 && t.brk.is_open()) {
        t.brk.line(head);
        for (int J = v.NJ; J >= 1; --J) {
            std::string l;
            for (int I = 1; I <= v.NI; ++I) {
                int i = 0, j = 0;
                v.cell(I, J, i, j);
                l += free_field(f.break_diss(i, j));
            }
            t.brk.line(l);
        }
        t.brk.flush();
    }
    if (o.irs >= 1 && o.kout >= 0 && t.rads.is_open()) {
        t.rads.line(head);
        for (int J = v.NJ; J >= 1; --J) {
            std::string l;
            for (int I = 1; I <= v.NI; ++I) {
                int i = 0, j = 0;
                v.cell(I, J, i, j);
                // (Fx, Fy) on the input axes from the computed (fx, fy)
                float X = 0.0f, Y = 0.0f;
                input_vector(v.imod, f.rs_grad_x(i, j), f.rs_grad_y(i, j), X, Y);
                l += free_field(X);
                l += free_field(Y);
            }
            t.rads.line(l);
        }
        t.rads.flush();
    }
}

void wave_write_field_blocks(wave_model& wm) {
    const wave_options& o = wm.opts;
    wave_text_outputs& t = wm.outs;
    if (o.ikolf != 0 || wm.state.npass == 1) return;
    const wave_fields& f = wm.solver.fields;
    const input_view v(wm.grid);
    const std::string head = wave_field_header(wm.state.wave_date, wm.state.wave_index);
    if (o.ibre == 1 && t.brk.is_open()) {
        t.brk.line(head);
        write_block(t.brk, v, f.break_flag, [](int x) { return format_i(x, 5); });
        t.brk.flush();
    }
    if (t.wavfld.is_open()) {
        t.wavfld.line(head);
        write_block(t.wavfld, v, f.wave_height, f73);
        // periods of a grid shallower than 1 m with three decimals
        if (wm.grid.depth_max < 1.0f)
            write_block(t.wavfld, v, f.wave_period, f73);
        else
            write_block(t.wavfld, v, f.wave_period, f51);
        write_block(t.wavfld, v, f.wave_dir, f61);
        t.wavfld.flush();
    }
    const std::string part_head =
        wave_part_header(wm.state.wave_date, wm.state.wave_index, wm.state.isteer, wm.state.iidate);
    auto part = [&](wave_text_file& file, const wave_array<float>& h, const wave_array<float>& p,
                    const wave_array<float>& d) {
        if (!file.is_open()) return;
        file.line(part_head);
        write_block(file, v, h, f73);
        write_block(file, v, p, f51);
        write_block(file, v, d, f61);
        file.flush();
    };
    if (o.iwet == -2 || o.iwet == -3) part(t.total, f.wave_height, f.wave_period, f.wave_dir);
    if (o.iwet == -1 || o.iwet == -3) {
        part(t.swell, f.swell_height, f.swell_period, f.swell_dir);
        part(t.sea, f.sea_height, f.sea_period, f.sea_dir);
    }
}

}  // namespace qel
