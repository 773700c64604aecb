// The host's end of the terminal program's telnet connection: a listener on
// 127.0.0.1 that takes the program's one connection and relays it, byte for
// byte both ways, to the editor of the moment on a line of its own (a
// socket pair, handed over as fd:3,telnet). Between editors the connection
// stays, as a host keeps its caller; the test then writes to the program
// itself, as the host does.
//
// On the way it records what the program sends (the keys, for the report)
// and what the program is sent (the screen, for rendering it again), and
// it takes out two things the test asks for and the editor must never see:
// the mark (F12, which every program sends as ESC [ 2 4 ~) that the test
// presses after its keys, so that their arrival is known, and the program's
// answers to the cursor position query ESC [ 6 n that the test sends once
// the editor is idle, so that the program is known to have taken in every
// byte before it.
#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "peers.hpp"

namespace vorlan::terminals {

inline const std::string MARK_KEYS = "\x1b[24~";

struct CursorReport {
    int row = 0;
    int column = 0;
    bool operator==(const CursorReport& o) const = default;
};

class Relay {
  public:
    Relay();
    ~Relay();
    Relay(const Relay&) = delete;
    Relay& operator=(const Relay&) = delete;

    int port() const { return listener_.port; }
    // Takes the program's connection and starts relaying it.
    bool accept(int timeout_ms);
    bool connected();

    // A new editor's line: the descriptor to hand it (close it once the
    // editor has it). A telnet client reports its window size once a
    // connection, to the first editor that asks: each later editor on the
    // same connection gets the client's last report, first thing.
    int open_line();
    // The editor's caller hangs up: our end of its line is closed.
    void close_line();
    // Whether a line is open: once its editor has ended, it closes when all
    // the editor sent has gone on to the program.
    bool line_open();
    // Bytes for the editor as if the program had sent them: the test's own
    // typing, where the program's keys are not what is being tested.
    void inject(const std::string& keys);
    // Bytes for the program, from the host.
    void send(const std::string& bytes);

    // Waits until the program has sent the mark `count` times in all.
    bool wait_marks(int count, int timeout_ms);
    int marks();
    // Whether the editor has read all it was sent and all it sent has gone
    // on to the program.
    bool line_drained();
    // Asks the program where its cursor is and waits for the answer: the
    // program has then taken in every byte sent before the question.
    bool cursor(CursorReport& where, int timeout_ms);

    // Everything the program was sent from `from` on (telnet commands and
    // all), and how much that is so far.
    size_t sent_size();
    std::string sent(size_t from);
    // Everything the program sent from `from` on, but the marks and the
    // answers taken out.
    size_t received_size();
    std::string received(size_t from);
    // The height of the last window size report, 0 before one.
    int reported_rows();
    int reports_of_size();

  private:
    void run();
    void from_program(const char* bytes, size_t n);
    void forward(std::string_view bytes);
    void pending_checked(bool chunk_ended);
    void watch_telnet(unsigned char byte);

    peers::Listener listener_;
    int tcp_ = -1;
    int line_ = -1;
    int wake_[2] = {-1, -1};
    bool stop_ = false;
    bool closed_ = false;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable changed_;

    std::string sent_;
    std::string received_;
    std::string outgoing_;  // for the editor, sent at the end of each read
    std::string pending_;   // an escape sequence that may be a mark or an answer
    int marks_ = 0;
    int answers_ = 0;
    CursorReport last_answer_;

    // What the program's telnet says, read as it goes by.
    enum class Telnet { data, command, option, sub, sub_command } telnet_ = Telnet::data;
    std::string sub_;
    std::string last_size_report_;  // IAC SB NAWS ... IAC SE, as the client sent it
    int rows_ = 0;
    int size_reports_ = 0;
};

}  // namespace vorlan::terminals
