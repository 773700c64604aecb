// An X display of the test's own: Xvfb on a display number it picks free
// itself (-displayfd), no TCP listener, ended by its process id; and what
// the tests do on it through Xlib: find the terminal program's window,
// give it the keyboard focus, resize it, and take its picture. Keys go in
// through xdotool (XTEST), as from a keyboard.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "picture.hpp"

namespace vorlan::terminals {

class Display {
  public:
    explicit Display(const std::string& xvfb);
    ~Display();
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    bool ok() const { return x_ != nullptr; }
    const std::string& name() const { return name_; }  // ":N"
    std::string why() const { return why_; }

    // The first top-level window that is shown, once one is (0 after
    // timeout_ms): each test's display holds the one program.
    unsigned long wait_window(int timeout_ms);
    void focus(unsigned long window);
    // The window's inner size in pixels.
    bool size(unsigned long window, int& width, int& height);
    void resize(unsigned long window, int width, int height);
    // The window's pixels as the screen shows them; empty when it cannot.
    Picture capture(unsigned long window);

  private:
    pid_t pid_ = -1;
    void* x_ = nullptr;  // ::Display*, kept out of this header's namespace
    std::string name_;
    std::string why_;
};

// Runs xdotool on the display with these arguments, to its end; false
// (with a test failure) when it fails.
bool xdotool(const std::string& tool, const Display& display, const std::vector<std::string>& args);

}  // namespace vorlan::terminals
