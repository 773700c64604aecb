// The built program as a BBS runs it for a reply: MSGTMP in the current
// directory, the caller on standard input and output, keys in, MSGTMP out
// and the exit code.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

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
// on its standard input. A program still running after 20 seconds is
// stopped and reported as not ended.
ProgramRun run_in(const fs::path& dir, const std::string& keys) {
    int to_child[2];
    int from_child[2];
    if (pipe(to_child) != 0 || pipe(from_child) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(to_child[0], 0);
        dup2(from_child[1], 1);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 2);
        for (int fd : {to_child[0], to_child[1], from_child[0], from_child[1], null}) close(fd);
        if (chdir(dir.c_str()) != 0) _exit(127);
        for (const char* name :
             {"VORLAN_PORT1", "VORLAN_CONSOLE", "VORLAN_MSGTMP", "VORLAN_ABORT"}) {
            unsetenv(name);
        }
        execl(VORLAN_BINARY, "vorlan", "1", "2400", "45", "180", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(to_child[0]);
    close(from_child[1]);
    ProgramRun run;
    if (write(to_child[1], keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) {
        kill(pid, SIGKILL);
    }
    // stdin stays open until the program has ended: a closed line is a
    // lost carrier.
    pollfd p{from_child[0], POLLIN, 0};
    char buffer[4096];
    for (;;) {
        if (poll(&p, 1, 20000) <= 0) {
            kill(pid, SIGKILL);
            break;
        }
        const ssize_t n = read(from_child[0], buffer, sizeof buffer);
        if (n <= 0) break;
        run.output.append(buffer, static_cast<size_t>(n));
    }
    close(to_child[1]);
    close(from_child[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status)) run.exit_code = WEXITSTATUS(status);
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
