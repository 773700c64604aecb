// The draft store on Linux: a directory private to the process's user
// (0700), one file a caller (0600), named by the digest of the caller's name
// the owner gives (hexadecimal digits only), so that no name can reach
// another file: not a slash, a "..", a control byte or a name of any length.
//
// A file is this caller's when its second line is the owner's line; one
// that names another caller, or is no regular file of the process's user (a
// link, a directory, a FIFO, another user's file), is in the way: it is
// never opened for writing, followed, replaced or removed, and the caller's
// draft takes the next of a few names of its own instead. The name of an
// earlier version's digest is read and removed, never written.
//
// Writing is whole or not at all: a new file, on the disk, renamed over the
// old one. A write that fails is said on standard error, once for each way
// it fails, and the next write tries again. Drafts older than the set age
// are removed when the store opens.
#pragma once

#include <string>
#include <vector>

#include "seam/backends.hpp"

namespace vorlan::os {

class LinuxDraftStore : public seam::DraftStore {
  public:
    // directory: the store, made if missing (its parent must exist); an
    // empty one keeps nothing. days: the age past which drafts go.
    LinuxDraftStore(std::string directory, int days, seam::Diagnostics& diagnostics);

    Found read(const seam::DraftOwner& owner, std::string& bytes) override;
    bool write(const seam::DraftOwner& owner, const std::string& bytes) override;
    void remove(const seam::DraftOwner& owner) override;

    // The names a caller's draft may have in the store, in the order they
    // are taken: the first NAMES for writing, then the old name, if any.
    // None when a digest is no digest.
    static constexpr size_t NAMES = 4;
    static std::vector<std::string> file_names(const seam::DraftOwner& owner);

  private:
    enum class Holds { nothing, draft, other };
    bool open_store();  // made, private, old drafts removed; false when unusable (tried again)
    // What the store's file `name` holds for this owner; with `bytes`, its
    // first MAX_BYTES, and `cut` when there was more.
    Holds look(const std::string& name, const seam::DraftOwner& owner, bool old_name,
               std::string* bytes = nullptr, bool* cut = nullptr) const;
    void say(const std::string& line);  // on standard error, once a line
    std::string path_of(const std::string& name) const { return directory_ + "/" + name; }

    std::string directory_;
    int days_;
    seam::Diagnostics& diagnostics_;
    bool usable_ = false;  // opened once
    std::vector<std::string> said_;
};

}  // namespace vorlan::os
