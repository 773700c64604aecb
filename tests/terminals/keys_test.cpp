#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdlib>
#include <iostream>

#include "rig.hpp"

namespace vorlan::terminals {
namespace {

void smoke(const Terminal& t, const char* name) {
    Rig rig(t, name);
    ASSERT_TRUE(rig.ready());
    rig.host_screen();
    ASSERT_TRUE(rig.start_editor({line_options(t, t.keyboard), {}, {}}));
    Look a = rig.look();
    std::cout << "banner cursor " << a.cursor.row << "," << a.cursor.column << " rows "
              << rig.relay().reported_rows() << "\n";
    std::cout << rig.keep("banner", a.picture) << "\n";
    rig.relay().inject("x");
    Look b = rig.look();
    std::cout << rig.keep("screen", b.picture) << "\n";
    rig.type("Hello there");
    rig.keys({"Prior", "Home"});
    Look c = rig.look();
    std::cout << "cursor " << c.cursor.row << "," << c.cursor.column << "\n";
    std::cout << rig.keep("typed", c.picture) << "\n";
    std::cout << "received: " << key_bytes(rig.relay().received(0)) << "\n";
    auto screen = rig.rendering(0, c.sent);
    std::cout << screen->dump();
    Look p = rig.paint(*screen);
    std::cout << rig.keep("painted", p.picture) << "\n";
    auto d = rig.differences(c, p);
    if (std::getenv("BLINK")) {
        rig.relay().inject("Z");
        Look z = rig.look();
        for (int i = 0; i < 12; ++i) {
            Look q = rig.look();
            std::cout << "blink " << i << ": " << cells_text(rig.differences(z, q)) << "\n";
            usleep(120000);
        }
    }
    std::cout << "differences: " << cells_text(d) << "\n";
    rig.relay().inject(
        "\x0b"
        "ay");
    std::cout << "exit " << rig.editor_ended() << "\n";
}

TEST(TerminalKeys, Xterm) {
    smoke(XTERM, "xterm-keys");
}
TEST(TerminalKeys, Putty) {
    smoke(PUTTY, "putty-keys");
}
TEST(TerminalKeys, SyncTerm) {
    smoke(SYNCTERM, "syncterm-keys");
}

}  // namespace
}  // namespace vorlan::terminals
