// The draft store on Linux: a directory private to the process's user
// (0700), one file a caller (0600), named by a digest of the caller's
// identity, so that no name can reach another file: not a slash, a "..",
// a control byte or a name of any length. The draft's own header names the
// caller in full, so two callers whose digests met would still not be mixed.
//
// A file in the store that is no regular file of the process's user (a
// link, a directory, another user's file) is left alone and is no draft.
// Writing is whole or not at all: a new file, on the disk, renamed over the
// old one. Drafts older than the set age are removed when the store opens.
#pragma once

#include <string>

#include "seam/backends.hpp"

namespace vorlan::os {

class LinuxDraftStore : public seam::DraftStore {
  public:
    // directory: the store, made if missing (its parent must exist); an
    // empty one keeps nothing. days: the age past which drafts go.
    LinuxDraftStore(std::string directory, int days, seam::Diagnostics& diagnostics);

    Found read(const std::string& caller, std::string& bytes) override;
    bool write(const std::string& caller, const std::string& bytes) override;
    void remove(const std::string& caller) override;

    // The file name of a caller's draft in the store.
    static std::string file_name(const std::string& caller);

  private:
    bool open_store();  // once: made, private, old drafts removed; false when unusable
    std::string path_of(const std::string& caller) const;

    std::string directory_;
    int days_;
    seam::Diagnostics& diagnostics_;
    int usable_ = -1;  // -1 not opened yet, then 0 or 1
};

}  // namespace vorlan::os
