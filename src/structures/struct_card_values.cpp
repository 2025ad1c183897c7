/*
 * Reads the values of one structure card as a single list that may run over several lines, and
 * words the errors met on the way. A card_values object starts on the current card line and steps
 * past the card's name; each get then asks ready for a line that still has values, reads one and
 * counts it. When a line runs out, ready moves the shared line_reader on, so the calls must follow
 * the card's own order. The checks and the failure messages quote the line where the card began,
 * even after the list has moved on.
 */
#include "structures/struct_card_values.hpp"

#include <algorithm>
#include <iostream>

#include "control/card_readers.hpp"
#include "control/fixed_format.hpp"
#include "control/free_reader.hpp"
#include "control/io_error.hpp"
#include "control/messages.hpp"
#include "control/text_utils.hpp"

namespace qel {

namespace {

// The read must succeed and also count one value, so a token that yields no value is not taken for
// a number.
bool is_number(std::string_view token) {
    free_reader r(token);
    double x = 0.0;
    return r.read(x) == read_status::ok && r.values_read() == 1;
}

}  // namespace

// A line without a word gives an empty string, which ready treats as a possible blank line.
std::string first_word(std::string_view line) {
    free_reader r(line);
    std::string w;
    r.read(w);
    return w;
}

bool is_comment_word(std::string_view word) {
    return !word.empty() && (word[0] == '!' || word[0] == '#');
}

bool next_block_line(line_reader& cards) {
    // A read failure becomes an error that names the card file and the last line reached; a plain
    // end of file is returned as false for the caller to judge.
    try {
        return cards.next();
    } catch (const io_error&) {
        diag_error("Could not read QEL-Flow Card File: " + cards.name(),
                   "  after line " + std::to_string(cards.line_number()));
    }
}

void block_word_warning(const line_reader& cards, std::string_view shown_word, std::string_view block,
                        bool wait) {
    // The card that ends all cards inside a block: the block's end card is
    // missing, and the block would take every card after it.
    if (text_trimmed(shown_word) == "END_PARAMETERS") block_not_ended(cards, block);
    diag_print_lines({" WARNING: Card " + std::string(shown_word) + " not found"});
    block_card_unknown(cards, shown_word, block, {});
    // Only someone at a terminal can answer; a batch run goes on at once.
    if (wait) diag_pause(" Press any key to continue.");
}

void block_eof_warning(std::string_view block) {
    diag_warning("The card file ends inside the " + std::string(block) + " block",
                 "  The block is taken as ended there.");
}

// With bounds 0 and 5 and an open lower end the text has the form "above 0 and at most 5"; or_zero
// puts "0 or" in front.
std::string value_range::describe() const {
    const std::string a = number_text(lo), b = number_text(hi);
    const std::string span = lo_open ? "above " + a + " and at most " + b : "from " + a + " to " + b;
    return or_zero ? "0 or " + span : span;
}

card_values::card_values(line_reader& cards, std::string_view card, long count,
                         std::span<const std::string_view> words)
    : cards_(cards), card_(card), count_(count), words_(words) {
    line_ = reread_card_line(cards_);
    // Kept now because cards_ moves on as the list runs over more lines, while messages name the
    // line where the card began.
    line_no_ = cards_.line_number();
    r_ = std::make_unique<free_reader>(line_);
    std::string name;
    // The name is read and dropped so that the first get meets the first value.
    r_->read(name);
    r_->require_values();
}

void card_values::check(std::string_view what, float x, const value_range& range) const {
    if (!range.holds(x))
        fail("  " + std::string(what) + " must be " + range.describe() + ": " + free_number(x));
}

void card_values::missing() const {
    // The place in the card's own list, counted over its lines.
    const std::string why = r_->missing_text();
    // The reader knows only the present line, so its own count is cut off and replaced by the
    // place in the whole card, got_ + 1.
    const std::size_t at = why.find("is missing: ");
    fail("  " + card_ + ": value " + std::to_string(got_ + 1) + " of " + std::to_string(count_) + " " +
         (at == std::string::npos ? std::string("is missing") : why.substr(at)));
}

// Defined here, where free_reader is a complete type, as destroying the unique_ptr to it requires.
card_values::~card_values() = default;

void card_values::check_count(long long n, std::string_view what) const {
    // The upper limit also bounds the arrays that callers size from the count.
    if (n < 0 || n > struct_count_limit) {
        fail("  The number of " + std::string(what) + " must be from 0 to " +
             std::to_string(struct_count_limit) + ": " + std::to_string(n));
    }
}

std::string card_values::place() const {
    return "line " + std::to_string(line_no_) + " of " + cards_.name();
}

void card_values::fail(std::string_view why) const {
    diag_error("Invalid Card Specification: " + std::string(text_trimmed(line_)), why,
               "  Line " + std::to_string(line_no_) + " of " + cards_.name());
}

bool card_values::ready(want w) {
    if (r_->status() == read_status::ok && !r_->ended_by_slash()) return true;
    // A "/" glued to the last number ("3/") ended the list: the read of
    // this value names it as missing.
    if (r_->ended_by_slash()) return true;
    // The line has run out: the list goes on with the next line that holds
    // values.
    for (;;) {
        if (!next_block_line(cards_)) {
            fail("  " + card_ + " needs " + std::to_string(count_) + " values; the card file ends after " +
                 std::to_string(got_));
        }
        const std::string& next = cards_.line();
        const std::string word = first_word(next);
        // Only a truly blank line is skipped; one that holds other text but gives no word is still
        // read for values.
        if (word.empty() && text_trimmed(next).find_first_not_of(" \t") == std::string_view::npos) continue;
        if (is_comment_word(word)) continue;
        // Where a number is due, any word that is not one ends the list. Where text is due, any
        // word could be a value, so only the block's known card words end it.
        const bool card_word = w == want::number ? !word.empty() && !is_number(word)
                                                 : std::find(words_.begin(), words_.end(),
                                                             std::string_view(word)) != words_.end();
        if (card_word) {
            fail("  " + card_ + " needs " + std::to_string(count_) + " values; found " +
                 std::to_string(got_) + " before the card " + word + " on line " +
                 std::to_string(cards_.line_number()));
        }
        r_ = std::make_unique<free_reader>(next);
        r_->require_values();
        return true;
    }
}

void card_values::get(int& v) {
    for (;;) {
        // The loop covers a read that finds the line used up: its status is then not ok, and the
        // next call of ready moves to a further line before the value is tried again.
        if (!ready(want::number)) return;
        const read_status st = r_->read(v);
        if (st == read_status::bad_data)
            fail("  Could not read \"" + r_->bad_text() + "\" as an integer for " + card_);
        if (st == read_status::missing_value) missing();
        if (st == read_status::ok) {
            card_line_read(cards_, *r_);
            ++got_;
            return;
        }
    }
}

void card_values::get(float& v) {
    for (;;) {
        if (!ready(want::number)) return;
        const read_status st = r_->read(v);
        if (st == read_status::bad_data)
            fail("  Could not read \"" + r_->bad_text() + "\" as a number for " + card_);
        if (st == read_status::missing_value) missing();
        if (st == read_status::ok) {
            card_line_read(cards_, *r_);
            ++got_;
            return;
        }
    }
}

void card_values::get(std::string& v) {
    for (;;) {
        // Asking for text lets a word that is not a number, such as a file name, stand first on a
        // continuation line.
        if (!ready(want::text)) return;
        const read_status st = r_->read(v);
        if (st == read_status::bad_data) fail("  Could not read the text value of " + card_);
        if (st == read_status::missing_value) missing();
        if (st == read_status::ok) {
            card_line_read(cards_, *r_);
            ++got_;
            return;
        }
    }
}

}  // namespace qel
