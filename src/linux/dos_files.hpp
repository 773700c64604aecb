// The program's file streams on Linux, with the text-mode rules DOS gave
// them: CR LF on disk reads as LF, a LF written goes to disk as CR LF, and a
// byte 1Ah ends reading. A lone CR is kept. Streams are buffered, so a large
// file is never read into memory at once, and reading ends early once the
// call is over (a hang-up signal).
#pragma once

#include <memory>
#include <string>

#include "seam/backends.hpp"

namespace vorlan::os {

class DosFileSystem : public seam::FileSystem {
  public:
    // nullptr when the file cannot be opened or is not a regular file (a
    // FIFO, a device, a directory): nothing the program opens can block it.
    std::unique_ptr<seam::TextStream> open_read(const std::string& name) override;
    // Created or truncated, mode 0644 less the umask; nullptr as above.
    std::unique_ptr<seam::TextStream> open_write(const std::string& name) override;
    // A new file beside name, put in its place by a close without a fault.
    std::unique_ptr<seam::TextStream> open_replace(const std::string& name) override;
    bool remove(const std::string& name) override;
};

}  // namespace vorlan::os
