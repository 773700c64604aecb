// A file put in the place of another whole: made beside it under a name of
// its own, written, flushed to the disk and only then renamed over it, so
// that whoever reads the name finds the old file or the new one, never a
// part of either. A new file that is never put in place is removed. The
// saved message and the caller's drafts are both written this way; each
// chooses the new file's name, its mode and whether it is locked.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <string>

namespace vorlan::os {

class Replacement {
  public:
    // Makes the new file from name_template (mkstemp's: it ends in XXXXXX),
    // which names a place beside target so that the rename stays within one
    // filesystem: mode 0600, closed on exec, and with `locked` held by an
    // flock while it is written (see leftovers.hpp).
    Replacement(std::string name_template, std::string target, bool locked);
    ~Replacement();
    Replacement(const Replacement&) = delete;
    Replacement& operator=(const Replacement&) = delete;

    // False once a step has failed (the new file could not be made, say);
    // error() is its errno.
    bool ok() const { return error_ == 0; }
    int error() const { return error_; }

    bool set_mode(mode_t mode);
    // The new file as a stdio stream, which holds its descriptor from then
    // on; nullptr when there is none.
    FILE* stream(const char* mode);
    // Every byte written.
    bool write(const std::string& bytes);
    // Flushed to the disk and closed.
    bool finish();
    // Renamed over the target, once finished.
    bool put_in_place();

  private:
    bool failed();  // errno noted, once

    std::string path_;  // the new file's own name
    std::string target_;
    int fd_ = -1;
    FILE* file_ = nullptr;  // once stream() made one, it holds fd_
    int error_ = 0;
    bool placed_ = false;
};

}  // namespace vorlan::os
