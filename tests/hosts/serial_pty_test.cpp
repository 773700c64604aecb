// A pseudo-terminal pair used as a serial device (VORLAN_PORT1=/dev/pts/N):
// the program opens the slave by its path and sets it raw at the rate of
// the command line; the test is the modem on the master side, and closing
// the master is the carrier dropping.
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "peers.hpp"

namespace vorlan::peers {
namespace {

TEST(PtyAsSerialDevice, RateSetLineRawAndCarrierLostWhenTheFarEndCloses) {
    struct Case {
        const char* rate;
        speed_t speed;
    };
    const Case cases[] = {{"300", B300}, {"2400", B2400}, {"38400", B38400}, {"57600", B57600}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("rate ") + c.rate);
        ScratchDir dir;
        PtyPair pty;
        termios cooked{};
        ASSERT_EQ(::tcgetattr(pty.slave, &cooked), 0);
        cfsetspeed(&cooked, B9600);
        ASSERT_EQ(::tcsetattr(pty.slave, TCSANOW, &cooked), 0);

        Spawn setup;
        setup.argv = {VORLAN_BINARY, "1", c.rate, "10", "120"};
        setup.env = base_environment(dir.path);
        set_env(setup.env, "VORLAN_PORT1", pty.slave_path);
        setup.cwd = dir.path;
        const pid_t pid = spawn(setup);

        std::string line;
        ASSERT_TRUE(pty.read_until(line, "Press CTRL-K ? for Help, Press any key ...\n\r")) << line;
        EXPECT_EQ(line.substr(0, 3), "\r\n\r")
            << "the carriage return of the driver's start, then the banner";
        termios t{};
        ASSERT_EQ(::tcgetattr(pty.master, &t), 0);
        EXPECT_EQ(cfgetospeed(&t), c.speed);
        EXPECT_EQ(cfgetispeed(&t), c.speed);
        EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
        EXPECT_EQ(t.c_iflag & (IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP), 0u);
        EXPECT_EQ(t.c_oflag & OPOST, 0u);
        EXPECT_EQ(t.c_cflag & (CSIZE | PARENB | CSTOPB | HUPCL), static_cast<tcflag_t>(CS8));

        // Bytes pass unchanged both ways: a key in, the status line out.
        pty.write("x");
        ASSERT_TRUE(pty.read_until(line, "Insert : On")) << line;
        pty.write("\x13\x11");  // Ctrl-S and Ctrl-Q reach the editor, no flow control
        pty.close_slave();
        pty.close_master();
        EXPECT_EQ(wait_exit(pid), 2);
    }
}

}  // namespace
}  // namespace vorlan::peers
