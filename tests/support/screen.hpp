// The caller's 80 x 25 screen, rendered by libvterm from the bytes the
// program sent. Bytes 80h to FFh are taken as code page 437 and shown by
// their byte value (the check mark FBh reads back as 0xFB); a UTF-8
// terminal's screen takes the bytes as UTF-8 instead, and shows each
// character by its code page 437 byte (U+221A reads back as 0xFB, one with
// none as '?'). Like a BBS caller's ANSI terminal, it clears and homes on a
// form feed and on ESC [ 2 J.
#pragma once

#include <string>

struct VTerm;
struct VTermScreen;

namespace vorlan::test {

struct Cell {
    unsigned ch = 0;      // the byte shown, 0 for an empty cell
    int foreground = -1;  // ANSI colour index 0 to 7, -1 for the default
    bool bold = false;
    int background = -1;                                     // as foreground
    bool underline = false, blink = false, reverse = false;  // libvterm shows no conceal
};

class Screen {
  public:
    // How the terminal clears: like a BBS caller's ANSI terminal (a form
    // feed and ESC [ 2 J clear and home), or like a VT100 (a form feed is a
    // line feed, ESC [ 2 J leaves the cursor where it is).
    enum class Clears { bbs, vt };
    enum class Speaks { cp437, utf8 };
    explicit Screen(Clears clears = Clears::bbs, int rows = 25, Speaks speaks = Speaks::cp437);
    ~Screen();
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    void feed(const std::string& bytes);
    int rows() const { return rows_; }
    // Row 1 to rows(), trailing blanks removed.
    std::string row(int row) const;
    Cell cell(int column, int row) const;  // both from 1
    int cursor_row() const;                // from 1
    int cursor_column() const;             // from 1
    // All rows joined with '\n', for failure messages.
    std::string dump() const;

  private:
    std::string valid_utf8(const std::string& bytes);

    Clears clears_;
    int rows_;
    Speaks speaks_;
    std::string sequence_;      // an escape sequence not yet complete
    std::string utf8_pending_;  // a UTF-8 character not yet complete
    VTerm* vt_;
    VTermScreen* screen_;
};

}  // namespace vorlan::test
