// What VORLAN_PORT<n> says, and the chain of stages its options build.
//
// The value is a place, then options after commas: "stdio", "fd:3",
// "/dev/ttyS0", "fd:3,telnet,utf8". Stages run in a fixed order whatever the
// order of the options: toward the caller lean, utf8, telnet; from the
// caller telnet, crlf, utf8, vt. With no option the bytes pass unchanged.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/line_filter.hpp"

namespace vorlan::platform {

struct LinePlace {
    enum class Kind { stdio, descriptor, device };
    Kind kind = Kind::stdio;
    int fd = -1;                       // descriptor: the inherited descriptor
    std::string path;                  // device: the path to open
    std::vector<std::string> options;  // lower case, each once, in the order given
};

// nullptr or "" is stdio. False: the value names no line ("fd:x", "fd:").
bool parse_line_place(const char* value, LinePlace& place);

class LinePipeline {
  public:
    using Factory = std::function<std::unique_ptr<LineFilter>(std::string_view)>;

    // False when an option names no stage; the pipeline is then empty.
    bool build(const std::vector<std::string>& options, const Factory& factory);
    bool empty() const;

    // Each call appends what must go out on the line to to_line.
    void start(std::string& to_line);
    void send(std::string_view bytes, std::string& to_line);
    void flush(std::string& to_line);
    // Bytes from the line: keys for the editor, and the stages' answers.
    void receive(std::string_view bytes, std::string& keys, std::string& to_line);
    bool holding() const;
    // No input came within the delay: each holding stage lets go.
    void release(std::string& keys, std::string& to_line);

  private:
    // Slots in a fixed order; the outgoing chain is lean, utf8, telnet.
    enum Slot { LEAN, UTF8, TELNET, VT, CRLF, SLOTS };
    // Through the outgoing stages from slot `from` on (LEAN: all of them).
    void outgoing(int from, std::string_view bytes, std::string& to_line);
    // Through the incoming stages from position `after` of telnet, crlf, utf8, vt.
    void incoming(int after, std::string_view bytes, std::string& keys, std::string& to_line);

    std::unique_ptr<LineFilter> stages_[SLOTS];
};

}  // namespace vorlan::platform
