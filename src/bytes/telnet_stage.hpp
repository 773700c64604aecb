// The line option `telnet`: the caller's line is a raw telnet connection.
//
// From the caller, every telnet command (IAC ...) is taken out of the byte
// stream, whether it comes whole or split across reads: option requests are
// answered, sub-negotiations and the one-byte commands are dropped, IAC IAC
// is one data byte FFh, and the CR of CR LF or CR NUL arrives alone. Toward
// the caller FFh goes out as IAC IAC, and while our side is not in binary
// mode a CR goes out as CR NUL, as the network virtual terminal wants.
//
// We offer ECHO and SUPPRESS-GO-AHEAD (so that the client types character by
// character without echoing locally) and BINARY, and accept SUPPRESS-GO-AHEAD,
// BINARY and NAWS (the window size, whose every report is taken) from the
// client; every other option is refused. The answers
// never repeat a state already in force, so two ends cannot loop.
//
// At the end we give BINARY back (WONT and DONT BINARY) for each direction
// that is binary because we asked and the client agreed, so that the host's
// menus get CR LF again; an option the client asked for itself, or did not
// answer (a client does not acknowledge a mode it is already in), is left as
// it is. ECHO and SUPPRESS-GO-AHEAD stay on: every host asks for them itself.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "bytes/line_stage.hpp"

namespace vorlan::bytes {

class TelnetStage : public LineStage {
  public:
    void start(std::string& out) override;
    void send(std::string_view bytes, std::string& out) override;
    void finish(std::string& out) override;
    int caller_rows() const override { return rows_; }
    void receive(std::string_view bytes, std::string& keys, std::string& answer) override;

  private:
    enum class State : uint8_t {
        data,     // plain bytes
        command,  // after IAC
        option,   // after IAC WILL/WONT/DO/DONT, waiting for the option
        sub,      // inside IAC SB ... IAC SE
        sub_iac,  // IAC inside a sub-negotiation
    };

    // One option, on our side (we WILL) and on the client's (we DO).
    struct Option {
        bool ours = false;          // in force on our side
        bool ours_asked = false;    // we sent WILL and wait for DO or DONT
        bool theirs = false;        // in force on the client's side
        bool theirs_asked = false;  // we sent DO and wait for WILL or WONT
        bool ours_by_us = false;    // ours is in force because the client agreed to our WILL
        bool theirs_by_us = false;  // theirs is in force because the client agreed to our DO
    };

    void command(uint8_t byte, std::string& keys);
    void data(uint8_t byte, std::string& keys);
    void negotiate(uint8_t verb, uint8_t option, std::string& answer);
    void ask(uint8_t verb, uint8_t option, std::string& out);
    void sub_byte(uint8_t byte);  // a byte of a sub-negotiation, kept while it may be ours
    void end_sub();

    State state_ = State::data;
    uint8_t verb_ = 0;       // the verb of the option being read
    bool after_cr_ = false;  // the last data byte was CR: a LF or NUL next is dropped
    std::array<Option, 256> options_{};
    std::array<uint8_t, 5> sub_{};  // the start of the sub-negotiation being read
    size_t sub_length_ = 0;         // its length so far, up to one past sub_
    int rows_ = 0;                  // the client's last window height (NAWS); 0 none
};

}  // namespace vorlan::bytes
