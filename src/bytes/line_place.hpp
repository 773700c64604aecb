// What VORLAN_PORT<n> says: a place, then line options after commas:
// "stdio", "fd:3", "/dev/ttyS0", "fd:3,telnet,utf8". Which stages the
// options make, and in what order they run, is the chain's (stage_chain.hpp).
#pragma once

#include <string>
#include <vector>

namespace vorlan::bytes {

struct LinePlace {
    enum class Kind { stdio, descriptor, device };
    Kind kind = Kind::stdio;
    int fd = -1;                       // descriptor: the inherited descriptor
    std::string path;                  // device: the path to open
    std::vector<std::string> options;  // lower case, each once, in the order given
};

// nullptr or "" is stdio; "stdio", "fd:" and the options are taken in any
// case. False: the value names no line ("fd:x", "fd:"); why then says so.
bool parse_line_place(const char* value, LinePlace& place, std::string* why = nullptr);

}  // namespace vorlan::bytes
