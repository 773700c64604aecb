// A stage between the editor's byte stream and the caller's line, chosen by
// a line option after the line's name (VORLAN_PORT1=fd:3,telnet,utf8).
// Stages run in a fixed order: toward the caller vt or bbs, lean, utf8,
// telnet; from the caller telnet, crlf, utf8, vt or bbs. With no option
// there is no stage at all and the bytes pass unchanged.
#pragma once

#include <string>
#include <string_view>

namespace vorlan::bytes {

class LineStage {
  public:
    virtual ~LineStage() = default;

    // Bytes to send once when the line opens (telnet's option requests).
    virtual void start(std::string& out) { (void)out; }

    // Editor -> caller: appends the bytes that go on toward the line.
    virtual void send(std::string_view bytes, std::string& out) = 0;

    // The editor is about to wait for a key: appends whatever the stage held
    // back (lean's final cursor position).
    virtual void flush(std::string& out) { (void)out; }

    // The program ends: appends what gives the caller's terminal back as the
    // host handed it over (telnet's options the program turned on).
    virtual void finish(std::string& out) { (void)out; }

    // Caller -> editor: appends the bytes that go on toward the editor to
    // keys, and to answer the bytes that must go back to the caller at once
    // (telnet's replies; they enter the outgoing chain after this stage).
    virtual void receive(std::string_view bytes, std::string& keys, std::string& answer) = 0;

    // True while the stage holds the start of an incomplete input sequence
    // (an ESC that may begin a key sequence, half a UTF-8 character).
    virtual bool holding() const { return false; }

    // No more input came within a short delay: appends what was held to keys
    // as it stands (a lone ESC is the Esc key).
    virtual void release(std::string& keys) { (void)keys; }

    // The caller's screen height as the stage learnt it (telnet's window size
    // report); 0 when it knows none.
    virtual int caller_rows() const { return 0; }
    // The height the program draws for from now on.
    virtual void screen_rows(int rows) { (void)rows; }
    // True once when what the caller's screen shows may be wrong (the
    // stage began to send another character set): the program draws it
    // all again at the next key wait.
    virtual bool screen_lost() { return false; }
    // Whether a line feed at the last row drawn scrolls the rows drawn and
    // no others (false: the caller's terminal may have rows below them).
    virtual void last_row_scrolls(bool scrolls) { (void)scrolls; }
    // True when the stage keeps a scrolling region of the rows drawn on the
    // caller's terminal.
    virtual bool keeps_scroll_region() const { return false; }
    // True when the stage sends keys as a NUL and a PC scan code.
    virtual bool key_pairs() const { return false; }
    // A line option named the kind of the caller's terminal (STAGE_ORDER's
    // names_terminal): one known to have insert and delete line, reverse
    // index and scrolling margins. Told once, before any byte passes.
    virtual void terminal_named() {}
};

}  // namespace vorlan::bytes
