// Xvfb started with -displayfd (it picks a free display number and
// writes it on the descriptor once it listens), and the Xlib calls the
// tests make on it.
#include "display.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "peers.hpp"

// Last: Xlib's macros (None, Bool, Status) would spoil the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace vorlan::terminals {

namespace {

::Display* x(void* handle) {
    return static_cast<::Display*>(handle);
}

// A window that went away between a look and a request is an X error,
// which Xlib's own handler ends the process for: it is counted instead,
// and the request's result is taken as none.
int x_errors = 0;
int count_error(::Display*, XErrorEvent*) {
    ++x_errors;
    return 0;
}

// Reads the display number Xvfb writes on the descriptor once it listens.
std::string display_number(int fd, int timeout_ms) {
    std::string got;
    const int64_t end = launch::now_ms() + timeout_ms;
    while (got.find('\n') == std::string::npos) {
        const int64_t left = end - launch::now_ms();
        if (left <= 0) return "";
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left)) <= 0) continue;
        char buffer[32];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) return "";
        got.append(buffer, static_cast<size_t>(n));
    }
    return got.substr(0, got.find('\n'));
}

}  // namespace

Display::Display(const std::string& xvfb) {
    if (!peers::have_tool(xvfb, "xvfb")) {
        why_ = "no Xvfb";
        return;
    }
    int pipe_fds[2];
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return;
    peers::Spawn setup;
    // 3 is the descriptor the number comes back on; the screen is large
    // enough for every window a test makes, in 24-bit colour.
    setup.argv = {xvfb,           "-displayfd", "3",   "-screen",  "0",
                  "1280x1024x24", "-nolisten",  "tcp", "-noreset", "-nocursor"};
    setup.env = peers::base_environment("/tmp");
    setup.fds = {{3, pipe_fds[1]}};
    pid_ = peers::spawn(setup);
    ::close(pipe_fds[1]);
    const std::string number = display_number(pipe_fds[0], peers::TIMEOUT_MS);
    ::close(pipe_fds[0]);
    if (number.empty()) {
        why_ = "Xvfb told no display number";
        return;
    }
    name_ = ":" + number;
    XSetErrorHandler(count_error);
    peers::eventually([&] { return (x_ = XOpenDisplay(name_.c_str())) != nullptr; });
    if (x_ == nullptr) why_ = "cannot open display " + name_;
}

Display::~Display() {
    if (x_ != nullptr) XCloseDisplay(x(x_));
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        if (peers::wait_exit(pid_, 5000) == -1000) peers::wait_exit(pid_, 5000);
    }
}

unsigned long Display::wait_window(int timeout_ms) {
    ::Window found = 0;
    peers::eventually(
        [&] {
            ::Window root = 0, parent = 0;
            ::Window* children = nullptr;
            unsigned count = 0;
            if (XQueryTree(x(x_), DefaultRootWindow(x(x_)), &root, &parent, &children, &count) == 0)
                return false;
            for (unsigned i = 0; i < count && found == 0; ++i) {
                XWindowAttributes a;
                x_errors = 0;
                if (XGetWindowAttributes(x(x_), children[i], &a) != 0 && x_errors == 0 &&
                    a.map_state == IsViewable && a.width > 100 && a.height > 100)
                    found = children[i];
            }
            if (children != nullptr) XFree(children);
            return found != 0;
        },
        timeout_ms);
    return found;
}

void Display::focus(unsigned long window) {
    XSetInputFocus(x(x_), window, RevertToParent, CurrentTime);
    XSync(x(x_), False);
}

bool Display::size(unsigned long window, int& width, int& height) {
    XWindowAttributes a;
    x_errors = 0;
    if (XGetWindowAttributes(x(x_), window, &a) == 0 || x_errors != 0) return false;
    width = a.width;
    height = a.height;
    return true;
}

void Display::resize(unsigned long window, int width, int height) {
    XResizeWindow(x(x_), window, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XSync(x(x_), False);
}

Picture Display::capture(unsigned long window) {
    Picture picture;
    int width = 0, height = 0;
    if (!size(window, width, height)) return picture;
    x_errors = 0;
    XImage* image = XGetImage(x(x_), window, 0, 0, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (image == nullptr || x_errors != 0) {
        if (image != nullptr) XDestroyImage(image);
        return picture;
    }
    picture.width = width;
    picture.height = height;
    picture.pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
        for (int x0 = 0; x0 < width; ++x0) {
            const unsigned long p = XGetPixel(image, x0, y);
            const auto channel = [&](unsigned long mask) {
                if (mask == 0) return 0u;
                unsigned long v = p & mask;
                while ((mask & 1) == 0) mask >>= 1, v >>= 1;
                return static_cast<unsigned>(v * 255 / mask);
            };
            picture.pixels[static_cast<size_t>(y * width + x0)] = channel(image->red_mask) << 16 |
                                                                  channel(image->green_mask) << 8 |
                                                                  channel(image->blue_mask);
        }
    }
    XDestroyImage(image);
    return picture;
}

bool xdotool(const std::string& tool, const Display& display,
             const std::vector<std::string>& args) {
    std::vector<std::string> argv{tool};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> env = peers::base_environment("/tmp");
    peers::set_env(env, "DISPLAY", display.name());
    std::string output;
    const int code = peers::run_tool(argv, env, &output);
    if (code != 0) ADD_FAILURE() << "xdotool ended with " << code << ": " << output;
    return code == 0;
}

}  // namespace vorlan::terminals
