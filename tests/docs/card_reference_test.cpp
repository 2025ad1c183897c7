// The card reference docs/CARDS.md names every card the flow model reads and
// every word its blocks take.
//
// The cards are asked of the program itself: every upper-case string of the
// sources (a card name, a word, a value, ...) is offered, alone on the line
// of a card file, to the flow model's chain of card routines, as the card
// loop offers a card; a name that a routine claims (or that ends the run for
// want of its values) is a card. Names a routine forms from parts are offered
// too: a string that ends in "_" (the stem of TIME_LIST_1, ...) with a 1
// after it, and a string that begins with "_" (a suffix such as "_DATASET")
// after each percentile name of the sources ("D50": a D and digits). A card
// with digits in its name is found in the reference as written or with "n"
// for its digits (TIME_LIST_n, Dnn_DATASET).
//
// The words of a block are read by the block's own reader, which the chain
// does not show; they are taken from the sources of the block readers (the
// files that compare a line with a "..._END" word): each upper-case string
// that such a file compares a word with (`w == "CELLS"`, `is(t, {"A", "B"})`,
// `card_is(w, "A")`) or lists in a table of words (`{"NAME", ...}`, a brace
// list of strings) must stand in the reference. A string the reference need
// not name (a file-format word, a message) stands in `not_block_words` below.
//
// QEL_LIST_CARDS=1 in the environment prints both lists.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "boundary/boundary_cards.hpp"
#include "control/fatal.hpp"
#include "control/line_reader.hpp"
#include "control/messages.hpp"
#include "forcing/met_cards.hpp"
#include "grid/grid_defaults.hpp"
#include "hydro/friction_settings.hpp"
#include "hydro/hydro_defaults.hpp"
#include "io/output_cards.hpp"
#include "io/statistics_cards.hpp"
#include "numerics/der_settings.hpp"
#include "run/card_loop.hpp"
#include "sediment/sediment_cards.hpp"
#include "steering/roller.hpp"
#include "steering/steering.hpp"
#include "structures/structures_cards.hpp"
#include "support/test_files.hpp"
#include "transport/salinity_cards.hpp"

namespace qel {
namespace {

namespace fs = std::filesystem;

const fs::path project_root = fs::path(QEL_FIXTURES).parent_path().parent_path();

using testfiles::file_text;

// The source text without its comments (a string holding "//" is kept).
std::string without_comments(const std::string& src) {
    std::string out;
    out.reserve(src.size());
    for (std::size_t i = 0; i < src.size(); ++i) {
        const char c = src[i];
        if (c == '"' || c == '\'') {
            const std::size_t start = i;
            for (++i; i < src.size() && src[i] != c; ++i)
                if (src[i] == '\\') ++i;
            out.append(src, start, i - start + 1);
        } else if (c == '/' && i + 1 < src.size() && src[i + 1] == '/') {
            while (i < src.size() && src[i] != '\n') ++i;
            out += '\n';
        } else if (c == '/' && i + 1 < src.size() && src[i + 1] == '*') {
            i = src.find("*/", i + 2);
            if (i == std::string::npos) break;
            ++i;
        } else {
            out += c;
        }
    }
    return out;
}

std::vector<fs::path> source_files() {
    std::vector<fs::path> files;
    for (const auto& e : fs::recursive_directory_iterator(project_root / "src")) {
        const auto ext = e.path().extension();
        if (e.is_regular_file() && (ext == ".cpp" || ext == ".hpp")) files.push_back(e.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// A string that could be a card or a word: upper-case letters, digits, '_'
// and '-', with a letter in it.
const std::regex card_like(R"re("([A-Z0-9_][A-Z0-9_\-]*)")re");
bool has_letter(const std::string& s) {
    return std::any_of(s.begin(), s.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

std::set<std::string> card_like_strings(const std::string& text) {
    std::set<std::string> out;
    for (std::sregex_iterator it(text.begin(), text.end(), card_like), end; it != end; ++it)
        if (has_letter((*it)[1])) out.insert((*it)[1]);
    return out;
}

// The strings a block reader compares a word with or lists among its words.
std::set<std::string> compared_strings(const std::string& text) {
    static const std::regex compare(R"re([\w)\]]\s*[!=]=\s*"([A-Z0-9][A-Z0-9_\-]*)")re");
    static const std::regex call(R"re(\b\w+\s*\(\s*[\w.]+\s*,\s*"([A-Z0-9][A-Z0-9_\-]*)")re");
    // A brace list of strings, or a table row that begins with one.
    static const std::regex brace(R"re(\{\s*("[^"\n]*"(?:\s*,\s*"[^"\n]*")*)\s*[,}])re");
    static const std::regex one(R"re("([^"\n]*)")re");
    std::set<std::string> out;
    for (const std::regex* rx : {&compare, &call})
        for (std::sregex_iterator it(text.begin(), text.end(), *rx), end; it != end; ++it)
            if (has_letter((*it)[1])) out.insert((*it)[1]);
    for (std::sregex_iterator it(text.begin(), text.end(), brace), end; it != end; ++it) {
        const std::string list = (*it)[1];
        for (std::sregex_iterator jt(list.begin(), list.end(), one); jt != end; ++jt) {
            const std::string s = (*jt)[1];
            if (std::regex_match(s, std::regex(R"([A-Z0-9][A-Z0-9_\-]*)")) && has_letter(s)) out.insert(s);
        }
    }
    return out;
}

// Strings in the block readers' files that are no word of a block: values
// and words of other files, described where their file format is.
const std::set<std::string> not_block_words = {};

class CardReference : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("qel_card_reference_" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        diag_set_file((dir_ / "QEL_DIAG.txt").string());
        diag_set_console_input(nullptr, false);
        reference_ = file_text(project_root / "docs" / "CARDS.md");
    }
    void TearDown() override {
        diag_set_file("QEL_DIAG.txt");
        fs::remove_all(dir_);
    }

    // True when a card routine of the flow chain claims `name` standing alone
    // on a card line, or ends the run for want of its values.
    bool claimed(const std::string& name) {
        model m;
        steer_default(m.run, m.steer);
        grid_defaults(m.grid);
        hydro_default(m.hydro, m.ctrl);
        fric_default(m.fric);
        bnd_default(m.bnd);
        struct_default(m.structs);
        sed_defaults(m.sed);
        sal_default(m.sal);
        wind_default(m.met);
        roller_default(m.roller);
        output_defaults(m.output);
        statistics_defaults(m.stat);
        der_default(m.der);
        m.run.flow_path = dir_.string() + "/";
        const fs::path file = dir_ / "probe.qecards";
        std::ofstream(file) << name << "\n";
        std::ostringstream out;
        auto* old = std::cout.rdbuf(out.rdbuf());
        bool taken = false;
        try {
            line_reader in(file.string());
            in.next();
            const std::string card = card_name_of(in.line());
            for (const card_module& mod : flow_card_chain()) {
                if (mod.cards(card, in, m)) {
                    taken = true;
                    break;
                }
            }
        } catch (const fatal&) {
            taken = true;
        }
        std::cout.rdbuf(old);
        return taken;
    }

    // The name stands in the reference as a whole word, or with "n" for the
    // number it ends in.
    bool in_reference(const std::string& name) const {
        auto whole = [&](const std::string& w) {
            for (std::size_t at = reference_.find(w); at != std::string::npos; at = reference_.find(w, at + 1)) {
                auto part = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-'; };
                const bool open = at == 0 || !part(reference_[at - 1]);
                const std::size_t after = at + w.size();
                const bool close = after >= reference_.size() || !part(reference_[after]);
                if (open && close) return true;
            }
            return false;
        };
        if (whole(name)) return true;
        // Every run of digits as one "n", or as an "n" per digit.
        std::string one, each;
        for (std::size_t k = 0; k < name.size(); ++k) {
            const bool digit = std::isdigit(static_cast<unsigned char>(name[k])) != 0;
            each += digit ? 'n' : name[k];
            if (!digit || k == 0 || !std::isdigit(static_cast<unsigned char>(name[k - 1]))) one += digit ? 'n' : name[k];
        }
        return (one != name && whole(one)) || (each != name && whole(each));
    }

    fs::path dir_;
    std::string reference_;
};

TEST_F(CardReference, EveryCardTheFlowModelReadsIsInTheReference) {
    // The probe itself: a card is claimed, a made-up name and a value are not.
    ASSERT_TRUE(claimed("HYDRO_TIMESTEP"));
    ASSERT_TRUE(claimed("TIME_LIST_1"));
    ASSERT_TRUE(claimed("STEERING_INTERVAL"));
    ASSERT_TRUE(claimed("D50_DATASET"));
    ASSERT_FALSE(claimed("NO_SUCH_CARD_AT_ALL"));
    ASSERT_FALSE(claimed("LUND-VARL"));

    std::set<std::string> strings;
    for (const fs::path& f : source_files())
        for (const std::string& s : card_like_strings(without_comments(file_text(f)))) strings.insert(s);
    std::set<std::string> candidates;
    for (const std::string& s : strings) {
        candidates.insert(s);
        if (s.back() == '_') candidates.insert(s + "1");
        if (s.front() != '_') continue;
        for (const std::string& head : strings)
            if (head.size() >= 2 && head.front() == 'D' &&
                std::all_of(head.begin() + 1, head.end(), [](char c) { return c >= '0' && c <= '9'; }))
                candidates.insert(head + s);
    }
    std::set<std::string> cards;
    for (const std::string& s : candidates)
        if (claimed(s)) cards.insert(s);
    ASSERT_GT(cards.size(), 100u) << "the sources' card names were not found";

    const bool list = std::getenv("QEL_LIST_CARDS") != nullptr;
    std::vector<std::string> missing;
    for (const std::string& c : cards) {
        if (list) std::cout << "card " << c << "\n";
        if (!in_reference(c)) missing.push_back(c);
    }
    std::string shown;
    for (const std::string& c : missing) shown += "  " + c + "\n";
    EXPECT_TRUE(missing.empty()) << "cards the flow model reads that docs/CARDS.md does not name:\n" << shown;
}

// The other way round: a card the reference lists in the first column of its
// card tables (the sections before "## Blocks") is one the program reads, so
// that the reference names no card that would only be reported as unknown.
TEST_F(CardReference, EveryCardTheReferenceListsIsRead) {
    const std::size_t blocks = reference_.find("\n## Blocks");
    ASSERT_NE(blocks, std::string::npos);
    std::istringstream in(reference_.substr(0, blocks));
    static const std::regex name(R"re(`([A-Z0-9][A-Z0-9_\-]*)`)re");
    std::string shown;
    int listed = 0;
    for (std::string line; std::getline(in, line);) {
        if (!line.starts_with("| `")) continue;
        const std::string first = line.substr(0, line.find(" | "));
        for (std::sregex_iterator it(first.begin(), first.end(), name), end; it != end; ++it) {
            std::string card = (*it)[1];
            if (card.ends_with("_n")) card.back() = '1';  // TIME_LIST_n
            ++listed;
            // END_PARAMETERS ends the card loop before any routine sees it.
            if (card != "END_PARAMETERS" && !claimed(card)) shown += "  " + card + "\n";
        }
    }
    ASSERT_GT(listed, 100);
    EXPECT_TRUE(shown.empty()) << "cards docs/CARDS.md lists that no card routine reads:\n" << shown;
}

TEST_F(CardReference, EveryWordOfABlockIsInTheReference) {
    static const std::regex end_word(R"re("[A-Z0-9_\-]*_END")re");
    std::map<std::string, std::set<std::string>> words;  // word -> files
    int block_files = 0;
    for (const fs::path& f : source_files()) {
        const std::string text = without_comments(file_text(f));
        if (!std::regex_search(text, end_word)) continue;
        ++block_files;
        for (const std::string& w : compared_strings(text))
            words[w].insert(fs::relative(f, project_root / "src").string());
    }
    ASSERT_GT(block_files, 5) << "no block reader found under src/";
    // A word of each block reader: when the scan misses one, a reader has
    // taken a form of matching the scan does not know, and must be taught it.
    for (const char* known : {"CELLSTRING", "WSE_CONSTANT", "FLUX_UNITS", "VEL_SOLUTION", "CONTROL_FILE",
                              "STATION_NAME", "TIDAL_DATABASE_NAME", "NUMBER_CULVERTS", "CREST_ELEVATION",
                              "OPEN_HEIGHT", "ROCK_DIAMETER_CONSTANT", "DIAMETER", "FRACTIONS",
                              "COORDINATE_SYSTEM", "VERTICAL_UNITS", "GROUPS", "POWER_PARAMETER", "XY_FILE"})
        EXPECT_TRUE(words.contains(known)) << "the scan of the block readers no longer finds " << known;

    const bool list = std::getenv("QEL_LIST_CARDS") != nullptr;
    std::string shown;
    for (const auto& [w, files] : words) {
        if (list) std::cout << "word " << w << " " << *files.begin() << "\n";
        if (not_block_words.contains(w) || in_reference(w)) continue;
        shown += "  " + w + " (" + *files.begin() + ")\n";
    }
    EXPECT_TRUE(shown.empty()) << "words of the block readers that docs/CARDS.md does not name:\n" << shown;
}

}  // namespace
}  // namespace qel
