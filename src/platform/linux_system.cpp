// Placeholder while the Linux services are being written: the program
// cannot run yet and says so.
#include "platform/linux_system.hpp"

#include <cstdio>
#include <cstdlib>

namespace vorlan::platform {

std::unique_ptr<LinuxSystem> LinuxSystem::create() {
    std::fputs("vorlan: the Linux platform layer is not built yet\n", stderr);
    std::exit(1);
}

}  // namespace vorlan::platform
