// The encodings of the lean stage's parameterised sequences, and the SGR
// codes that turn one pen into another, from which both the cost and the
// bytes of a pen change are made.
#include "lean/sequences.hpp"

namespace vorlan::lean {

namespace {

void put_number(std::string& out, int n) {
    char reversed[8];
    int count = 0;
    do {
        reversed[count++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n > 0);
    while (count > 0) out += reversed[--count];
}

// The most codes a pen change holds: SGR 0, the five flags, two colours.
constexpr int MOST_PEN_CODES = 8;

// The SGR codes that turn pen from into pen to, in codes: their count (0
// when both are the same), or -1 when it cannot be done.
int pen_codes(const Pen& from, const Pen& to, int (&codes)[MOST_PEN_CODES]) {
    if (from == to) return 0;
    bool reset = (to.fg == DEFAULT_COLOUR && from.fg != DEFAULT_COLOUR) ||
                 (to.bg == DEFAULT_COLOUR && from.bg != DEFAULT_COLOUR);
    for (const Flag& f : FLAGS) reset = reset || (to.*f.field == 0 && from.*f.field != 0);
    const Pen base = reset ? Pen{} : from;
    int count = 0;
    if (reset) codes[count++] = 0;
    for (const Flag& f : FLAGS) {
        if (to.*f.field == base.*f.field) continue;
        if (to.*f.field != 1) return -1;
        codes[count++] = f.code;
    }
    if (to.fg != base.fg) {
        if (to.fg < 0 || to.fg > 7) return -1;
        codes[count++] = 30 + to.fg;
    }
    if (to.bg != base.bg) {
        if (to.bg < 0 || to.bg > 7) return -1;
        codes[count++] = 40 + to.bg;
    }
    return count;
}

}  // namespace

void put_counted(std::string& out, int n, char final_byte) {
    out += "\x1b[";
    if (n != 1) put_number(out, n);
    out += final_byte;
}

void put_position(std::string& out, int c, int r) {
    out += "\x1b[";
    if (r != 1 || c != 1) put_number(out, r);
    if (c != 1) {
        out += ';';
        put_number(out, c);
    }
    out += 'H';
}

int pen_change_cost(const Pen& from, const Pen& to) {
    int codes[MOST_PEN_CODES];
    const int count = pen_codes(from, to, codes);
    if (count <= 0) return count;
    int length = 3 + (count - 1);  // ESC [ and m, and a ; between codes
    for (int i = 0; i < count; ++i) length += digits(codes[i]);
    return length;
}

bool put_pen_change(std::string& out, const Pen& from, const Pen& to) {
    int codes[MOST_PEN_CODES];
    const int count = pen_codes(from, to, codes);
    if (count < 0) return false;
    if (count == 0) return true;
    out += "\x1b[";
    for (int i = 0; i < count; ++i) {
        if (i > 0) out += ';';
        put_number(out, codes[i]);
    }
    out += 'm';
    return true;
}

}  // namespace vorlan::lean
