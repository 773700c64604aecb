// Runs a command with the caller's line a host would hand it, for the
// wrapper tests:
//
//   line_for pty COMMAND...          standard input on a pseudo-terminal that
//                                    is the command's controlling terminal
//   line_for socket N COMMAND...     descriptor N one end of a socket pair,
//                                    standard input /dev/null
//   line_for none COMMAND...         standard input /dev/null
//
// Standard output and error stay as they are; the exit code is the
// command's (126 when it could not be started).
#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int usage() {
    std::fprintf(stderr, "usage: line_for pty|none|socket N COMMAND...\n");
    return 2;
}

// master and slave: the pseudo-terminal, or -1 for none.
int run(char** command, int master, int slave) {
    const pid_t pid = ::fork();
    if (pid < 0) return 126;
    if (pid == 0) {
        if (slave >= 0) {
            ::setsid();
            ::ioctl(slave, TIOCSCTTY, 0);
            ::dup2(slave, 0);
            if (slave != 0) ::close(slave);
        }
        ::execvp(command[0], command);
        std::perror(command[0]);
        ::_exit(126);
    }
    if (slave >= 0) ::close(slave);
    int status = 0;
    for (;;) {
        // Whatever the command writes to the terminal is drained, so that it
        // never blocks on a full pseudo-terminal.
        if (master >= 0) {
            char buffer[256];
            while (::read(master, buffer, sizeof buffer) > 0) {
            }
        }
        const pid_t done = ::waitpid(pid, &status, master >= 0 ? WNOHANG : 0);
        if (done == pid) break;
        if (done < 0) return 126;
        ::usleep(10000);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return usage();
    const std::string kind = argv[1];
    const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (kind == "none") {
        ::dup2(null, 0);
        return run(argv + 2, -1, -1);
    }
    if (kind == "socket" && argc >= 4) {
        const int target = std::atoi(argv[2]);
        int pair[2];
        if (target < 3 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
            return usage();
        if (pair[1] == target) {
            ::fcntl(target, F_SETFD, 0);
        } else {
            ::dup2(pair[1], target);
            ::close(pair[1]);
        }
        ::dup2(null, 0);
        return run(argv + 3, -1, -1);
    }
    if (kind == "pty") {
        int master = -1, slave = -1;
        if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return 126;
        ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
        ::fcntl(master, F_SETFD, FD_CLOEXEC);
        return run(argv + 2, master, slave);
    }
    return usage();
}
