// Initials, the test for a prefix already there, and the quoted
// paragraphs wrapped again behind the prefix.
#include "quotes/quote_prefix.hpp"

#include <cstdint>
#include <cstring>

#include "editor/reformat.hpp"

namespace vorlan {

namespace {

constexpr size_t PREFIX_SEARCH = 6;  // columns in which a prefix is looked for
constexpr size_t PREFIX_LETTERS = 3;

// Letters of code page 437: ASCII, and the accented ones from 80h to 9Ah
// and A0h to A5h.
bool is_letter(uint8_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 0x80 && c <= 0x9A) ||
           (c >= 0xA0 && c <= 0xA5);
}

uint8_t upper(uint8_t c) {
    if (c >= 'a' && c <= 'z') return static_cast<uint8_t>(c - 'a' + 'A');
    static constexpr uint8_t PAIRS[][2] = {{0x81, 0x9A}, {0x82, 0x90}, {0x84, 0x8E}, {0x86, 0x8F},
                                           {0x87, 0x80}, {0x91, 0x92}, {0x94, 0x99}, {0xA4, 0xA5}};
    for (const auto& pair : PAIRS) {
        if (pair[0] == c) return pair[1];
    }
    return c;
}

// The first letter of each blank-separated word, in order.
std::string first_letters(const std::string& name) {
    std::string letters;
    bool in_word = false;
    bool taken = false;
    for (const char ch : name) {
        const auto c = static_cast<uint8_t>(ch);
        if (c == ' ' || c == '\t') {
            in_word = false;
            continue;
        }
        if (!in_word) taken = false;
        in_word = true;
        if (!taken && is_letter(c)) {
            letters += static_cast<char>(upper(c));
            taken = true;
        }
    }
    return letters;
}

// A quote line's text for the paragraph: each 20h 8Dh is a soft end, so
// the blank alone stays.
std::string without_soft_ends(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (static_cast<uint8_t>(text[i]) == 0x8D && i > 0 && text[i - 1] == ' ') continue;
        out += text[i];
    }
    return out;
}

}  // namespace

std::string quote_prefix(const std::string& author) {
    if (author.empty()) return "";
    const std::string letters = first_letters(author);
    if (letters.empty()) return " > ";
    std::string initials(1, letters.front());
    if (letters.size() > 1) initials += letters.back();
    return " " + initials + "> ";
}

bool has_quote_prefix(const char* line) {
    size_t i = 0;
    while (i < PREFIX_SEARCH && line[i] == ' ') ++i;
    size_t letters = 0;
    while (i < PREFIX_SEARCH && letters < PREFIX_LETTERS &&
           is_letter(static_cast<uint8_t>(line[i]))) {
        ++i;
        ++letters;
    }
    return i < PREFIX_SEARCH && line[i] == '>';
}

PlainLines prefixed_quotes(const Quotes& quotes) {
    const QuoteBuffer& buffer = quotes.buffer;
    const MarkList& marks = quotes.marks;
    const std::string& prefix = quotes.prefix;
    const auto room = static_cast<int16_t>(QUOTE_LINE_LIMIT - static_cast<int16_t>(prefix.size()));
    PlainLines out;
    for (int16_t i = 0; i < marks.marked_count;) {
        const int16_t k = marks.entries[i];
        if (has_quote_prefix(buffer.lines[k])) {
            out.push_back({buffer.lines[k], 0});
            ++i;
            continue;
        }
        std::string text = buffer.lines[k];
        int16_t j = i;
        while (j + 1 < marks.marked_count && marks.entries[j + 1] == marks.entries[j] + 1 &&
               buffer.continues[marks.entries[j]] != 0 &&
               !has_quote_prefix(buffer.lines[marks.entries[j + 1]])) {
            ++j;
            text += buffer.lines[marks.entries[j]];
        }
        for (const PlainLine& line : wrap_text(without_soft_ends(text), room, 0).lines)
            out.push_back({trimmed(prefix + line.text), 0});
        i = static_cast<int16_t>(j + 1);
    }
    return out;
}

}  // namespace vorlan
