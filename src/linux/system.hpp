// The Linux services behind the emulated driver: the caller's line named by
// VORLAN_PORT<n> (stdio, an inherited descriptor or a tty device), the local
// console, the monotonic clock, the sleeping key wait, DOS-style text files
// and the single exit path that restores the console and flushes the line.
#pragma once

#include <memory>

#include "seam/backends.hpp"

namespace vorlan::os {

class LinuxSystem {
  public:
    virtual ~LinuxSystem() = default;
    virtual seam::Backends& backends() = 0;

    // Reads the environment (VORLAN_PORT<n>, VORLAN_CONSOLE, ...) lazily:
    // the line is opened by the driver's initialisation call, the console
    // when its mode is known. exchange_name: the name under which the
    // program opens the exchange file that VORLAN_MSGTMP may put elsewhere.
    static std::unique_ptr<LinuxSystem> create(const char* exchange_name);
};

}  // namespace vorlan::os
