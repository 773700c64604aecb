// The built program as a BBS runs it for a reply: MSGTMP in the current
// directory, the caller on standard input and output, keys in, MSGTMP out
// and the exit code.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "launch.hpp"

namespace {

namespace fs = std::filesystem;

struct ProgramRun {
    int exit_code = -1;  // -1: did not end by itself
    std::string output;  // what the caller was sent
};

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Runs the program in dir with the standard remote command line, the keys
// on its standard input (a pipe), what it sends read from its standard
// output (another). A program still running after 20 seconds is stopped
// and reported as not ended.
ProgramRun run_in(const fs::path& dir, const std::string& keys) {
    int to_child[2];
    int from_child[2];
    if (pipe2(to_child, O_CLOEXEC) != 0 || pipe2(from_child, O_CLOEXEC) != 0) return {};
    vorlan::launch::Launch setup;
    setup.argv = {VORLAN_BINARY, "1", "2400", "45", "180"};
    setup.env = vorlan::launch::base_environment(dir);
    setup.cwd = dir;
    setup.in = to_child[0];
    setup.out = from_child[1];
    const pid_t pid = vorlan::launch::spawn(setup);
    close(to_child[0]);
    close(from_child[1]);
    ProgramRun run;
    if (pid < 0) return run;
    // stdin stays open until the program has ended: a closed line is a
    // lost carrier.
    vorlan::launch::write_all(to_child[1], keys);
    fcntl(from_child[0], F_SETFL, fcntl(from_child[0], F_GETFL) | O_NONBLOCK);
    const int code = vorlan::launch::wait_exit(pid, 20000, [&] {
        pollfd p{from_child[0], POLLIN, 0};
        poll(&p, 1, 20);
        vorlan::launch::read_available(from_child[0], run.output);
    });
    close(to_child[1]);
    close(from_child[0]);
    if (code >= 0) run.exit_code = code;
    return run;
}

class ReplyProcess : public ::testing::Test {
  protected:
    void SetUp() override {
        char name[] = "/tmp/vorlan-reply-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        dir_ = name;
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

TEST_F(ReplyProcess, QuotesMarkedInsertedAndSaved) {
    std::ofstream(dir_ / "MSGTMP", std::ios::binary)
        << "Hello there,\r\nhow are you doing?\r\nesc \x1b[6n line\r\nBye\r\n";
    const std::string keys = std::string("x")   // Press any key
                             + "Fine, thanks."  // line 0
                             + "\x0bQx"         // the quote window
                             + "\x18\x18\r"     // mark quote 2
                             + "\x05\x05\r"     // and quote 0, out of order
                             + "\x11"           // insert below line 0
                             +
                             "\x0b"
                             "D";  // save
    const ProgramRun run = run_in(dir_, keys);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(read_file(dir_ / "MSGTMP"), "Fine, thanks.\r\nHello there,\r\nesc \x1b[6n line\r\n");
    EXPECT_NE(run.output.find("This is a Reply -- Quotes in Quote buffer.\n\r"), std::string::npos);
    // The quoted escape sequence reached the caller only as a stand-in.
    EXPECT_EQ(run.output.find("\x1b[6n"), std::string::npos);
    EXPECT_NE(run.output.find("esc \xFE[6n line"), std::string::npos);
}

}  // namespace
