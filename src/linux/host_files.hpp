// What BBS hosts differ in, at the level of files: the program keeps opening
// "MSGTMP", "VORLHELP.TXT" and the sysop's file names as it always did, and
// these decorators put the host's conventions underneath.
//
// - DOS file names ignore case: a name that does not exist as written is
//   looked up without regard to case in its directory (hosts write "msgtmp"
//   as well as "MSGTMP"), and a file found that way is also the one written
//   back and removed. Only the last part of a path is matched this way.
// - VORLAN_MSGTMP names the exchange file (a path) in place of MSGTMP in the
//   current directory.
// - VORLAN_ABORT=remove: every ending without a save (exit codes 1 and 2)
//   removes the exchange file, for hosts that post whatever it holds; not
//   when the program has just written a draft into it.
#pragma once

#include <string>
#include <utility>

#include "seam/backends.hpp"

namespace vorlan::os {

struct HostSettings {
    std::string exchange_name;     // the name under which the program opens it (MSGTMP)
    std::string exchange_file;     // VORLAN_MSGTMP, else exchange_name here
    bool remove_on_abort = false;  // VORLAN_ABORT=remove

    // From the two variables' values; nullptr or "" leaves the default.
    static HostSettings from(const char* exchange_name, const char* msgtmp, const char* abort);
    static HostSettings from_environment(const char* exchange_name);
};

// The path to use for `path`: itself when it exists as written (a dangling
// link included), else the entry of its directory whose name matches it
// without regard to ASCII case (the first in byte order when several do),
// else itself.
std::string find_regardless_of_case(const std::string& path);

class HostFiles : public seam::FileSystem {
  public:
    HostFiles(seam::FileSystem& inner, HostSettings settings)
        : inner_(inner), settings_(std::move(settings)) {}

    std::unique_ptr<seam::TextStream> open_read(const std::string& name) override;
    std::unique_ptr<seam::TextStream> open_write(const std::string& name) override;
    std::unique_ptr<seam::TextStream> open_replace(const std::string& name) override;
    bool remove(const std::string& name) override;

    // The path that `name` stands for on this host.
    std::string path_of(const std::string& name) const;
    const HostSettings& settings() const { return settings_; }

  private:
    seam::FileSystem& inner_;
    HostSettings settings_;
};

// Removes the exchange file on an ending without a save when the host asks
// for it, then hands the code to the real way out.
class HostExit : public seam::Exit {
  public:
    HostExit(seam::Exit& inner, HostFiles& files) : inner_(inner), files_(files) {}
    [[noreturn]] void end(int code) override;
    void set_hook(seam::EndingHook* hook) override { hook_ = hook; }

  private:
    seam::Exit& inner_;
    HostFiles& files_;
    seam::EndingHook* hook_ = nullptr;  // the program's last word, before anything else
};

}  // namespace vorlan::os
