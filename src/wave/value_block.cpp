#include "wave/value_block.hpp"

namespace qel {

namespace {

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

}  // namespace

std::string decimal_comma(std::string_view line) {
    if (line.find(',') == std::string_view::npos) return {};
    // A decimal comma only where blanks separate the values (at least two
    // tokens): "1,2,3" alone is a list written with commas.
    int tokens = 0;
    for (std::size_t k = 0; k < line.size();) {
        while (k < line.size() && is_blank(line[k])) ++k;
        if (k >= line.size()) break;
        ++tokens;
        while (k < line.size() && !is_blank(line[k])) ++k;
    }
    return tokens >= 2 ? decimal_comma_token(line) : std::string();
}

std::string value_block::failure() const {
    if (!comma.empty())
        return "found \"" + comma + "\": a comma separates two values, it is no decimal point";
    if (status == read_status::bad_data) return "found \"" + bad_text + "\"";
    if (slash) return "found \"/\"";
    if (status == read_status::end_of_file) return "the file ends";
    if (!left_over.empty()) return "\"" + left_over + "\" is left over";
    return {};
}

value_block read_value_block(line_reader& in, std::span<float> values,
                             const std::function<void(std::size_t, float, long)>& each) {
    value_block b;
    free_reader r(in);
    for (std::size_t k = 0; k < values.size(); ++k) {
        if (r.read(values[k]) != read_status::ok || r.ended_by_slash()) break;
        const long line = r.line_number();
        if (line != b.last_line) {
            // A new line of the block: a decimal comma on it ends the block.
            if (b.first_line == 0) b.first_line = line;
            b.last_line = line;
            if (std::string c = decimal_comma(in.line()); !c.empty()) {
                b.comma = std::move(c);
                b.comma_line = line;
                break;
            }
        }
        ++b.values_read;
        if (each) each(k, values[k], line);
    }
    b.status = r.status();
    b.slash = r.ended_by_slash();
    if (b.status == read_status::bad_data) b.bad_text = r.bad_text();
    if (b.status != read_status::ok || b.slash) b.last_line = r.line_number();
    if (b.complete() && b.values_read == static_cast<int>(values.size()))
        b.left_over = std::string(r.rest_of_line());
    return b;
}

long next_filled_line(line_reader& in, std::string& text) {
    while (in.next()) {
        if (in.line().find_first_not_of(" \t") != std::string::npos) {
            text = in.line();
            return in.line_number();
        }
    }
    return 0;
}

}  // namespace qel
