// What a killed replacement of the exchange file left, on a real directory:
// only such leftovers of ours go, never a live write nor anything else.
#include "linux/leftovers.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "launch.hpp"
#include "linux/dos_files.hpp"

namespace vorlan::os {
namespace {

using launch::ScratchDir;

void age(const std::string& path, time_t seconds) {
    struct timespec times[2] = {{0, UTIME_OMIT}, {::time(nullptr) - seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
}

bool there(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

TEST(Leftovers, OnlyDeadReplacementsOfTheExchangeFileGo) {
    ScratchDir dir;
    const std::string msgtmp = dir / "MSGTMP";
    dir.write("MSGTMP", "the host's original");
    const struct {
        const char* name;
        bool goes;
    } files[] = {
        {"MSGTMP.vorlan-k1LLed", true},
        {"msgtmp.vorlan-Ab12Cd", true},  // the exchange file's name in another case
        {"MSGTMP.backup", false},
        {"MSGTMP.vorlan-short", false},
        {"MSGTMP.vorlan-Ab12Cd.x", false},
        {"MSGTMP.vorlan-Ab-2Cd", false},
        {"MSGTMP.Ab12Cd", false},
        {"OTHER.vorlan-Ab12Cd", false},
        {"XMSGTMP.vorlan-Ab12C", false},
    };
    for (const auto& f : files) {
        dir.write(f.name, "left");
        age(dir / f.name, 3600);
    }
    // Not regular files: a link (to a file outside), a FIFO, a directory.
    ScratchDir outside;
    outside.write("mine", "the sysop's");
    ASSERT_EQ(::symlink((outside / "mine").c_str(), (dir / "MSGTMP.vorlan-L1nk00").c_str()), 0);
    ASSERT_EQ(::mkfifo((dir / "MSGTMP.vorlan-F1fo00").c_str(), 0600), 0);
    dir.make_dir("MSGTMP.vorlan-D1r000");
    for (const char* name :
         {"MSGTMP.vorlan-L1nk00", "MSGTMP.vorlan-F1fo00", "MSGTMP.vorlan-D1r000"})
        age(dir / name, 3600);
    // A write of this second, and an old one whose writer still holds it.
    dir.write("MSGTMP.vorlan-fresh0", "being written");
    dir.write("MSGTMP.vorlan-held00", "being written slowly");
    age(dir / "MSGTMP.vorlan-held00", 3600);
    const int held = ::open((dir / "MSGTMP.vorlan-held00").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    remove_dead_replacements(msgtmp);

    for (const auto& f : files) EXPECT_EQ(there(dir / f.name), !f.goes) << f.name;
    for (const char* name :
         {"MSGTMP", "MSGTMP.vorlan-L1nk00", "MSGTMP.vorlan-F1fo00", "MSGTMP.vorlan-D1r000",
          "MSGTMP.vorlan-fresh0", "MSGTMP.vorlan-held00"})
        EXPECT_TRUE(there(dir / name)) << name;
    EXPECT_EQ(outside.read("mine"), "the sysop's");
    ::close(held);
    // Once its writer is gone, the old one goes too.
    remove_dead_replacements(msgtmp);
    EXPECT_FALSE(there(dir / "MSGTMP.vorlan-held00"));
}

TEST(Leftovers, AReplacementBeingWrittenIsNoLeftover) {
    ScratchDir dir;
    DosFileSystem files;
    auto stream = files.open_replace(dir / "MSGTMP");
    ASSERT_NE(stream, nullptr);
    ASSERT_TRUE(stream->put('x'));
    // Its name is of the leftovers' form; however old it looks, it stays.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path))
        names.push_back(entry.path().filename());
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0].rfind("MSGTMP.vorlan-", 0), 0u);
    EXPECT_EQ(names[0].size(), 20u);
    age(dir / names[0], 3600);
    remove_dead_replacements(dir / "MSGTMP");
    EXPECT_TRUE(stream->close());
    EXPECT_EQ(dir.read("MSGTMP"), "x");
}

}  // namespace
}  // namespace vorlan::os
