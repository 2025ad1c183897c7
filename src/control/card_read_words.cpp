// Readers of card values that are words from a set (formulas, methods,
// schemes, boundary kinds, unit texts), and the check of a card's unit word.
#include <algorithm>
#include <string>
#include <vector>

#include "control/card_readers.hpp"
#include "control/free_reader.hpp"
#include "control/line_reader.hpp"
#include "control/messages.hpp"
#include "control/text_utils.hpp"
#include "control/unit_conversion.hpp"

namespace qel {

namespace {

constexpr std::size_t word_width = 37;  // a word value is read as 37 characters

// Changes only the letters a to z, whatever the locale.
char folded(char c, card_word_rule rule) {
    if (rule.any_case && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return c;
}

// The first n characters of the text as the rule compares them, padded with
// blanks to n (n == 0: the whole text without trailing blanks).
std::string compared(std::string_view text, std::size_t n, card_word_rule rule) {
    // With n = 4, "ON" becomes "ON" and two blanks, and "ONLYX" becomes "ONLY". Leading blanks are
    // not removed in this case, so they count among the n characters.
    std::string s(n == 0 ? text_trimmed(text) : text.substr(0, std::min(n, text.size())));
    for (char& c : s) c = folded(c, rule);
    if (n > 0) s.resize(n, ' ');
    return s;
}

// A word with a lead is decided by that lead alone, and first_chars is then ignored. With {"OFF",
// 0, 3} and any_case, "offset" becomes "OFFSET", begins with "OFF" and matches. Without a lead
// both texts are cut or padded alike: with first_chars = 3, "MANUAL" matches "MANNING" because
// both become "MAN".
bool matches(std::string_view value, const card_word& w, card_word_rule rule) {
    if (w.lead > 0) {
        // The word's leading characters decide: the value must begin with them.
        const std::string lead = compared(w.word, 0, rule).substr(0, w.lead);
        return compared(value, 0, rule).starts_with(lead);
    }
    const std::size_t n = rule.first_chars;
    return compared(value, n, rule) == compared(w.word, n, rule);
}

// Several words may share a code; the first one listed stands for it in messages. Null when the
// set has no such code.
const card_word* word_of_code(card_words words, int code) {
    for (const card_word& w : words)
        if (w.code == code) return &w;
    return nullptr;
}

std::string unknown_line(std::string_view card, std::string_view value) {
    return "Unknown word for " + std::string(text_trimmed(card)) + ": " + std::string(text_trimmed(value));
}

}  // namespace

// The first match wins, so the order of the set matters: a word with a short lead such as "ON"
// hides a later one that begins with the same letters, such as "ONCE".
const card_word* card_word_match(std::string_view value, card_words words, card_word_rule rule) {
    for (const card_word& w : words)
        if (matches(value, w, rule)) return &w;
    return nullptr;
}

std::string card_word_list(card_words words, card_word_rule rule) {
    std::string list;
    std::vector<std::string_view> seen;
    for (const card_word& w : words) {
        bool again = false;
        // Only the same spelling is a repeat; words that differ just in letter case are both
        // listed, even when the rule ignores case.
        for (std::string_view s : seen) again = again || s == w.word;
        if (again) continue;
        seen.push_back(w.word);
        if (!list.empty()) list += ", ";
        list += w.word;
    }
    std::vector<std::string> how;
    if (rule.first_chars > 0)
        how.push_back("the first " + std::to_string(rule.first_chars) + " characters count");
    if (rule.any_case) how.emplace_back("in any letter case");
    // The first note opens the bracket and later ones follow a semicolon, as in "A, B (the first 3
    // characters count; in any letter case)".
    for (std::size_t k = 0; k < how.size(); ++k) list += (k == 0 ? " (" : "; ") + how[k];
    if (!how.empty()) list += ")";
    return list;
}

// A head given by the caller replaces the usual "Invalid Card Specification" line. The function
// must not return, because card_word_code has no value to give after calling it.
void card_word_error(const line_reader& cards, std::string_view card, std::string_view value,
                     card_words words, card_word_rule rule, const std::vector<std::string>& head) {
    std::vector<std::string> lines = head;
    if (lines.empty())
        lines.push_back("Invalid Card Specification: " + std::string(text_trimmed(cards.line())));
    lines.push_back("  " + unknown_line(card, value));
    lines.push_back("  It takes: " + card_word_list(words, rule));
    lines.push_back(card_location(cards));
    diag_error_lines(lines);
}

// Only builds the lines, so that a caller such as card_read_onoff can hold them back and show them
// later.
std::vector<std::string> card_word_warning_lines(const line_reader& cards, std::string_view card,
                                                 std::string_view value, card_words words,
                                                 card_word_rule rule, std::string_view used,
                                                 const std::vector<std::string>& head) {
    std::vector<std::string> lines = head;
    // Without a head this line is the title of the warning and is not indented; under a head it is
    // one of the details.
    lines.push_back(head.empty() ? unknown_line(card, value) : "  " + unknown_line(card, value));
    lines.push_back("  It takes: " + card_word_list(words, rule));
    lines.push_back("  Using " + std::string(used));
    lines.push_back(card_location(cards));
    return lines;
}

void card_word_warning(const line_reader& cards, std::string_view card, std::string_view value,
                       card_words words, card_word_rule rule, std::string_view used,
                       const std::vector<std::string>& head) {
    diag_warning_lines(card_word_warning_lines(cards, card, value, words, rule, used, head));
}

int card_word_code(const line_reader& cards, std::string_view card, std::string_view value, card_words words,
                   card_word_rule rule, const std::vector<std::string>& head) {
    if (const card_word* w = card_word_match(value, words, rule)) return w->code;
    card_word_error(cards, card, value, words, rule, head);
}

int card_word_code_or(const line_reader& cards, std::string_view card, std::string_view value,
                      card_words words, card_word_rule rule, int fallback) {
    if (const card_word* w = card_word_match(value, words, rule)) return w->code;
    // The fallback need not be a code of the set. The warning then speaks of "the default", and
    // the fallback is returned all the same.
    const card_word* used = word_of_code(words, fallback);
    card_word_warning(cards, card, value, words, rule, used ? used->word : std::string_view("the default"));
    return fallback;
}

std::string card_read_word_text(line_reader& cards) {
    std::string v = card_line_value<std::string>(cards, "a word");
    // Cut first and trimmed after, so that a blank left at the cut goes too. A set word longer
    // than 37 characters can therefore match only by its lead or by first_chars.
    if (v.size() > word_width) v.resize(word_width);
    v = std::string(text_trimmed(v));
    if (v.empty()) card_value_error(cards, cards.line(), "  Missing Card Value");
    return v;
}

// Strict form: an unknown word ends the run, as a missing value does.
int card_read_word(line_reader& cards, std::string_view card, card_words words, card_word_rule rule) {
    const std::string value = card_read_word_text(cards);
    return card_word_code(cards, card, value, words, rule);
}

// The fallback covers an unknown word only; a card without a value still ends the run in
// card_read_word_text.
int card_read_word_or(line_reader& cards, std::string_view card, card_words words, card_word_rule rule,
                      int fallback) {
    const std::string value = card_read_word_text(cards);
    return card_word_code_or(cards, card, value, words, rule, fallback);
}

// Returns only when unitconv_problem has nothing to report, so card_read_real calls it before
// converting and its conversion sees accepted units alone.
void card_check_unit(const line_reader& cards, std::string_view unit, std::string_view target_unit) {
    std::vector<std::string> problem = unitconv_problem(unit, target_unit);
    if (problem.empty()) return;
    // The unit words the card takes, within the nine lines of an error.
    constexpr std::size_t error_lines = 9;
    // The 2 keeps places for the card line and its location added below: two problem lines leave
    // room for five lines of unit words. The difference is unsigned, so the problem may have at
    // most seven lines.
    const std::size_t room = error_lines - problem.size() - 2;
    for (std::string& l : unit_word_lines(target_unit, card_unit_word_width, room))
        problem.push_back(std::move(l));
    problem.push_back("  Card: " + std::string(text_trimmed(cards.line())));
    problem.push_back(card_location(cards));
    diag_error_lines(problem);
}

}  // namespace qel
