// MSGTMP as a BBS might leave it, any bytes at all. Start-up reads it into
// the quote buffer, which must hold what the reading rules give (at most 150
// lines of at most 77 characters); then every quote line is marked and
// inserted, the message is saved, and MSGTMP must hold exactly those lines.
// The caller's line may carry nothing but the program's own stream: no
// byte of the file acts on the terminal.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "harness.hpp"
#include "read_model.hpp"
#include "stream_check.hpp"

using vorlan::test::Harness;

namespace {

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "%s\n", what.c_str());
    std::abort();
}

void check_rules(const vorlan::Workspace& ws) {
    if (const char* broken = vorlan::check_message_rules(ws)) fail(std::string("rule ") + broken);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string disk(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> expected;
    bool truncated = false;
    for (const std::string& piece : vorlan::fuzz::pieces(vorlan::fuzz::text_mode(disk))) {
        std::string line = vorlan::fuzz::up_to_zero(piece);
        if (!line.empty() && (line.back() == '\n' || line.back() == '\x8d')) line.pop_back();
        if (expected.size() == vorlan::MAX_QUOTE_LINES) {
            truncated = true;
            break;
        }
        expected.push_back(line);
    }

    Harness h(vorlan::test::Start().msgtmp(disk).keys(
        truncated ? "kx" : "x"));  // the truncation error's key, then "Press any key"
    if (h.start({"1", "2400", "45", "180"}) != vorlan::KEEP_EDITING)
        fail("start-up did not reach the main loop");
    const vorlan::QuoteBuffer& buffer = h.session.quotes.buffer;
    if (buffer.not_a_reply != 0) fail("an existing MSGTMP is not a reply");
    if (buffer.quote_count < 0 || buffer.quote_count > vorlan::MAX_QUOTE_LINES)
        fail("quote_count " + std::to_string(buffer.quote_count));
    if (static_cast<size_t>(buffer.quote_count) != expected.size())
        fail("quote_count " + std::to_string(buffer.quote_count) + ", expected " +
             std::to_string(expected.size()));
    for (int16_t i = 0; i < buffer.quote_count; ++i) {
        if (std::strlen(buffer.lines[i]) > 77) fail("quote line over 77 characters");
        if (buffer.lines[i] != expected[static_cast<size_t>(i)])
            fail("quote line " + std::to_string(i) + " differs");
    }
    const bool told = h.line.output.find("Too many lines in Quote file") != std::string::npos;
    if (told != truncated) fail("truncation message wrong");
    check_rules(h.session.ws);

    // Mark every quote line, page about, insert them all, save.
    std::string keys = "\x0bQx";
    for (int16_t i = 0; i < buffer.quote_count; ++i) keys += "\r\x18";
    keys +=
        "\x12\x03\x12\x11\x0b"
        "D";
    h.after_key = [&h] { check_rules(h.session.ws); };
    const int result = h.press(keys);
    if (result == -1) fail("the quote window waited for a key more");
    if (result != vorlan::MESSAGE_SAVED) fail("not saved: " + std::to_string(result));
    std::string saved = "\r\n";  // the message's own first, empty line
    for (const std::string& line : expected) saved += line + "\r\n";
    if (h.files.files["MSGTMP"] != saved) fail("saved MSGTMP differs from the quotes");
    const std::string why = vorlan::fuzz::stream_fault(h.line.output);
    if (!why.empty()) fail("line stream: " + why);
    return 0;
}
