#include "io/dataset_files.hpp"

#include <cstddef>
#include <vector>

#include "control/fixed_format.hpp"
#include "control/free_reader.hpp"
#include "control/line_reader.hpp"
#include "control/messages.hpp"
#include "io/input_text.hpp"

namespace qel {

namespace {

bool blank_line(const std::string& s) {
    for (char ch : s)
        if (ch != ' ' && ch != '\t') return false;
    return true;
}

// The first word of the next non-blank line: false at the end of the file.
// A line whose first word cannot be read (an unclosed quote) gives an empty
// word, which is no card, and sets `unreadable`.
bool next_card(line_reader& in, std::string& word, bool& unreadable) {
    while (in.next()) {
        if (blank_line(in.line())) continue;
        word.clear();
        free_reader r(in.line());
        unreadable = r.read(word) == read_status::bad_data;
        if (unreadable) word.clear();
        return true;
    }
    return false;
}

std::string cut(std::string s, std::size_t n) {
    if (s.size() > n) s.resize(n);
    return s;
}

// One block being read: what the record gets at "ENDDS".
template <class Rec>
class block_reader {
public:
    block_reader(line_reader& in, const std::string& file, Rec& d, int per_point, const char* what)
        : in_(in), file_(file), d_(d), per_(per_point), what_(what) {}

    void run() {
        std::string word;
        for (;;) {
            bool unreadable = false;
            if (!next_card(in_, word, unreadable)) fail("");
            if (unreadable) fail("  Could not read the first word of the line");
            if (word == "OBJTYPE") {
                card_value(d_.objtype);
            } else if (word == "ND") {
                int nd = d_.nd;
                card_value(nd);
                if (nd < 0) fail("  ND must not be negative: " + std::to_string(nd));
                if (d_.ntimes > 0 && nd != d_.nd)
                    fail("  ND changed after the first time step: " + std::to_string(d_.nd) + " to " +
                         std::to_string(nd));
                d_.nd = nd;
            } else if (word == "NC") {
                card_value(d_.nc);
            } else if (word == "NAME") {
                std::string s;
                card_value(s);
                d_.name = cut(s, dataset_name_len);
            } else if (word == "RT_JULIAN") {
                card_value(d_.rt_julian);
                d_.has_reftime = true;
            } else if (word == "TIMEUNITS") {
                std::string s = d_.timeunits;
                card_value(s);
                d_.timeunits = cut(s, dataset_timeunits_len);
            } else if (word == "TS") {
                time_step();
            } else if (word == "ENDDS") {
                finish();
                return;
            }
        }
    }

private:
    // Reads the card line again as its word and one value, which may stand on
    // the following lines.
    template <class T>
    void card_value(T& v) {
        in_.backspace();
        free_reader r(in_);
        std::string w;
        if (r.read(w, v) != read_status::ok) fail("  " + r.describe());
    }

    // Reads count values of type T into out, as one list beginning on the next
    // line; an empty list still takes that line.
    template <class T>
    void value_list(std::size_t count, std::vector<T>& out) {
        if (count == 0) {
            if (!in_.next()) fail("");
            return;
        }
        free_reader r(in_);
        for (std::size_t k = 0; k < count; ++k) {
            T v{};
            if (r.read(v) != read_status::ok) fail("  " + r.describe());
            out.push_back(v);
        }
    }

    void time_step() {
        int istat = 0;
        float t = 0.0f;
        {
            in_.backspace();
            free_reader r(in_);
            std::string w;
            if (r.read(w, istat, t) != read_status::ok) fail("  " + r.describe());
        }
        ++d_.ntimes;
        d_.istat = istat;
        times_.push_back(t);
        const std::size_t nd = static_cast<std::size_t>(d_.nd);
        if (istat == 1) {
            flags_.resize(static_cast<std::size_t>(d_.ntimes - 1) * nd, 0);
            value_list(nd, flags_);
        }
        std::vector<float> step;
        value_list(nd * static_cast<std::size_t>(per_), step);
        // Point by point x, y for a vector; stored component by component.
        for (int c = 0; c < per_; ++c)
            for (std::size_t k = 0; k < nd; ++k)
                values_.push_back(step[k * static_cast<std::size_t>(per_) + c]);
    }

    void finish() {
        const std::size_t nt = static_cast<std::size_t>(d_.ntimes);
        const std::size_t rows = static_cast<std::size_t>(d_.nd) * static_cast<std::size_t>(per_);
        d_.times.assign(nt, 0.0f);
        for (std::size_t t = 0; t < nt; ++t) d_.times(static_cast<std::ptrdiff_t>(t) + 1) = times_[t];
        d_.values.resize(rows, nt, 0.0f);
        std::copy(values_.begin(), values_.end(), d_.values.data());
        if (flags_.empty()) {
            d_.status.clear();
        } else {
            flags_.resize(static_cast<std::size_t>(d_.nd) * nt, 0);
            d_.status.resize(static_cast<std::size_t>(d_.nd), nt, 0);
            std::copy(flags_.begin(), flags_.end(), d_.status.data());
        }
    }

    [[noreturn]] void fail(const std::string& why) {
        const std::string where = "  File: " + file_;
        const std::string line = free_line("  at line", in_.line_number());
        if (why.empty()) diag_error(what_, d_.name, where, line);
        diag_error(what_, d_.name, where, line, why);
    }

    line_reader& in_;
    const std::string& file_;
    Rec& d_;
    int per_;
    const char* what_;
    std::vector<float> times_;
    std::vector<float> values_;
    std::vector<int> flags_;
};

template <class Rec>
void read_block(line_reader& in, const std::string& file, int& n, vec1<Rec>& list, int per_point,
                const char* what) {
    // One record longer; the earlier records are carried over whole.
    list.resize(static_cast<std::size_t>(n) + 1);
    ++n;
    list(n) = Rec{};
    block_reader<Rec>(in, file, list(n), per_point, what).run();
}

}  // namespace

void read_dataset_scal(line_reader& in, const std::string& file, int& nscal, vec1<dataset_scal>& scal) {
    read_block(in, file, nscal, scal, 1, "Problem reading scalar dataset: ");
}

void read_dataset_vec(line_reader& in, const std::string& file, int& nvec, vec1<dataset_vec>& vec) {
    read_block(in, file, nvec, vec, 2, "Problem reading vector dataset: ");
}

void read_dataset_file(std::string_view file_in, int& nscal, vec1<dataset_scal>& scal, int& nvec,
                       vec1<dataset_vec>& vec) {
    const std::string file = input_name(file_in);
    nscal = 0;
    nvec = 0;
    scal.clear();
    vec.clear();
    line_reader in = open_input(file);
    with_input_errors(file, [&] {
        std::string word;
        // Outside a block a line that cannot be read is no card: it is
        // skipped like any other line.
        bool unreadable = false;
        while (next_card(in, word, unreadable)) {
            if (word == "BEGSCL") {
                read_dataset_scal(in, file, nscal, scal);
            } else if (word == "BEGVEC") {
                read_dataset_vec(in, file, nvec, vec);
            } else if (word == "OBJTYPE") {
                // The object kind is read and not used; a value that cannot
                // be read ends the scan.
                in.backspace();
                free_reader r(in);
                std::string w, kind;
                if (r.read(w, kind) != read_status::ok) break;
            }
        }
    });
}

}  // namespace qel
