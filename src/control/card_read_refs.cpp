// Readers of cards that refer to data in other files: a dataset inside a
// model-data file, and a boundary string of a boundary-ID file.
#include <filesystem>
#include <stdexcept>
#include <string>

#include "control/card_readers.hpp"
#include "control/free_reader.hpp"
#include "control/input_guard.hpp"
#include "control/line_reader.hpp"
#include "control/messages.hpp"
#include "control/text_utils.hpp"

namespace qel {

namespace {

bool file_exists(const std::string& name) {
    std::error_code ec;
    // The error_code form keeps exists() from throwing: a path that cannot be examined counts as
    // absent. A folder counts as existing, which is why the readers below also ask for a regular
    // file.
    return !name.empty() && std::filesystem::exists(name, ec);
}

// The flow folder (without trailing blanks) followed by the name.
std::string in_flow_folder(const std::string& flow_path, const std::string& name) {
    // No separator is put in, so flow_path must bring its own: "run/" and "a.h5" give "run/a.h5",
    // but "run" gives "runa.h5".
    return std::string(text_trimmed(flow_path)) + name;
}

std::string lower(std::string text) {
    text_lower(text);
    return text;
}

}  // namespace

// The extension of the second item decides what is set. Without one, the item is a path inside
// default_file. With one beginning with "h5", a third item must name the dataset. With another
// extension only file is set, and path keeps what the caller had in it.
void card_read_dataset(line_reader& cards, const std::string& default_file, const std::string& flow_path,
                       std::string& file, std::string& path) {
    // The values are read from the card line only: a card that lacks one is
    // an error here, rather than taking the next card's name as its value.
    const std::string line = reread_card_line(cards);
    std::string name;
    std::string token;
    {
        free_reader r(line);
        r.read(name, token);
        token = std::string(text_trimmed(token));
        if (r.status() != read_status::ok || r.values_read() < 2 || token.empty())
            diag_error("Could not read dataset card: " + name, card_location(cards));
        card_line_read(cards, r);
    }

    const path_parts parts = split_path(token);
    if (parts.extension.empty()) {  // a path inside the model-parameters file
        path = token;
        file = default_file;
        return;
    }
    if (lower(parts.extension).starts_with("h5")) {
        // A new reader starts at the card name again, so three values must be counted here, not
        // one more.
        free_reader r(line);
        std::string file_token;
        std::string dataset;
        r.read(name, file_token, dataset);
        if (r.status() != read_status::ok || r.values_read() < 3 || text_trimmed(dataset).empty())
            diag_error("Could not read dataset card: " + name, card_location(cards));
        // The line was already noted after two values. Of several notes the one that reached
        // furthest counts, so this one takes the dataset name out of the line's unread rest.
        card_line_read(cards, r);
        path = std::string(text_trimmed(dataset));
    }
    file = token;
    // The name as written comes first; the flow folder is tried only when nothing is found there,
    // even for a name that has a folder of its own.
    if (!file_exists(file)) file = in_flow_folder(flow_path, token);
    refuse_not_regular(token, "file of the " + name + " card");
    if (!file_exists(file)) card_file_missing(cards, "Could not find file: " + file);
    input_guard_add(file, "file of the " + std::string(text_trimmed(name)) + " card");
}

// The three results are assigned together at the end, so the exception for an absent parser leaves
// the caller's values as they were.
void card_read_cellstring(line_reader& cards, const std::string& flow_path, std::string& file,
                          std::string& reference, int& string_id, bid_ref_parser parse_h5_reference) {
    const std::string line = reread_card_line(cards);
    std::string name;
    std::string file_token;
    std::string ref;
    {
        free_reader r(line);
        r.read(name, file_token, ref);
        // Tested before the count of values, since an unreadable item would otherwise be reported
        // as a missing one.
        if (r.status() == read_status::bad_data)
            card_value_error(cards, line, "  Could not read \"" + r.bad_text() + "\"");
        file_token = std::string(text_trimmed(file_token));
        if (r.status() != read_status::ok || r.values_read() < 3 || file_token.empty())
            card_value_error(cards, line, "  Missing Card Value");
        card_line_read(cards, r);
    }

    if (const std::string kind = not_regular_kind(file_token); !kind.empty())
        diag_error("The boundary-ID file is not a regular file: " + file_token, "  It is " + kind,
                   card_location(cards));
    const path_parts parts = split_path(file_token);
    std::string found = file_token;
    if (!file_exists(found)) {
        // Only a bare file name is looked for in the flow folder: "walls.2dm" is, "grid/walls.2dm"
        // is not. In both cases found holds the last path tried, which is the one the error names.
        if (parts.folder.empty()) found = in_flow_folder(flow_path, file_token);
        if (!parts.folder.empty() || !file_exists(found))
            card_file_missing(cards, "Could not find Boundary ID file: " + found);
    }

    const std::string ext = lower(parts.extension);
    int id = 0;
    if (ext == "h5") {
        // An absent parser is a mistake of the calling code and not of the card file, hence an
        // exception instead of a card error. The other file types do not need the parser.
        if (parse_h5_reference == nullptr)
            throw std::invalid_argument("card_read_cellstring: no parser for boundary-string references");
        parse_h5_reference(ref, id);
    } else if (ext == "2dm" || ext == "bid") {
        // For these types the reference is itself the number: "12" gives id 12, and "a12" ends the
        // run.
        free_reader r(ref);
        if (r.read(id) != read_status::ok || r.values_read() < 1)
            card_value_error(cards, line, "  Could not read \"" + ref + "\" as a string id");
    } else {
        diag_error("Unsupported Boundary ID File type: " + found, "  File must be *.h5, *.2dm, or *.bid");
    }
    input_guard_add(found, "boundary-ID file of the " + std::string(text_trimmed(name)) + " card");
    file = found;
    reference = ref;
    string_id = id;
}

}  // namespace qel
