// Host conventions for files, on a temporary directory: names looked up
// without regard to case, VORLAN_MSGTMP, and VORLAN_ABORT=remove.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "fakes.hpp"
#include "files/message_file.hpp"
#include "launch.hpp"
#include "linux/host_files.hpp"

namespace vorlan::os {
namespace {

// Bytes as they are, so that the test sees exactly which file was used.
class RawStream : public seam::TextStream {
  public:
    // Takes ownership of f. The destructor closes it unless close() already has.
    explicit RawStream(std::FILE* f) : f_(f) {}
    ~RawStream() override {
        if (f_ != nullptr) std::fclose(f_);
    }
    // The end of the file and a read error both come back as EOF, a negative number; error() tells
    // them apart.
    int get() override { return std::fgetc(f_); }
    bool put(uint8_t byte) override { return std::fputc(byte, f_) != EOF; }
    bool error() const override { return std::ferror(f_) != 0; }
    // fclose gives up the FILE even when it reports failure, so the pointer is cleared in both
    // cases to keep the destructor from closing it twice. Nothing else may be called on the stream
    // afterwards, since the other methods pass f_ on unchecked.
    bool close() override {
        const bool ok = std::fclose(f_) == 0;
        f_ = nullptr;
        return ok;
    }

  private:
    std::FILE* f_;
};

// Names go to the C library exactly as given, so on a case-sensitive file system a match in
// another case can come only from the code under test. A file that cannot be opened gives null.
class RawFiles : public seam::FileSystem {
  public:
    std::unique_ptr<seam::TextStream> open_read(const std::string& name) override {
        std::FILE* f = std::fopen(name.c_str(), "rb");
        return f == nullptr ? nullptr : std::make_unique<RawStream>(f);
    }
    std::unique_ptr<seam::TextStream> open_write(const std::string& name) override {
        std::FILE* f = std::fopen(name.c_str(), "wb");
        return f == nullptr ? nullptr : std::make_unique<RawStream>(f);
    }
    bool remove(const std::string& name) override { return std::remove(name.c_str()) == 0; }
};

using launch::ScratchDir;

// The marker text keeps a file that cannot be opened apart from an empty one, which gives an empty
// string.
std::string read_all(seam::FileSystem& files, const std::string& name) {
    auto stream = files.open_read(name);
    if (stream == nullptr) return "<no file>";
    std::string bytes;
    for (int c; (c = stream->get()) >= 0;) bytes += static_cast<char>(c);
    return bytes;
}

// Closing explicitly matters: buffered bytes may reach the disk only then, and the destructor
// would discard the result.
bool write_all(seam::FileSystem& files, const std::string& name, const std::string& bytes) {
    auto stream = files.open_write(name);
    if (stream == nullptr) return false;
    for (char c : bytes) stream->put(static_cast<uint8_t>(c));
    return stream->close();
}

TEST(HostFiles, NamesAreFoundRegardlessOfCaseInTheirDirectory) {
    ScratchDir dir;
    ASSERT_EQ(::mkdir((dir / "sub").c_str(), 0755), 0);
    // EXACT and exact must exist side by side, so this test needs a case-sensitive file system.
    for (const char* name : {"msgtmp", "VorlHelp.txt", "EXACT", "exact", "sub/Notes.TXT"})
        dir.write(name, "x");
    // The target does not exist, so a lookup that followed the link would take the name for free.
    ASSERT_EQ(::symlink("nowhere", (dir / "Dangling").c_str()), 0);
    struct Case {
        const char* asked;
        const char* found;
    };
    // "Exact" matches two files but neither as written; E (45h) sorts before e (65h), so EXACT is
    // chosen. "msgtm" and "msgtmp2" show that the whole name has to match, not just a beginning.
    const Case cases[] = {
        {"MSGTMP", "msgtmp"},
        {"msgtmp", "msgtmp"},
        {"VORLHELP.TXT", "VorlHelp.txt"},
        {"exact", "exact"},  // as written wins
        {"Exact", "EXACT"},  // several match: the first in byte order
        {"sub/NOTES.txt", "sub/Notes.TXT"},
        {"SUB/notes.txt", "SUB/notes.txt"},  // directories are taken as written
        {"Dangling", "Dangling"},  // a link that exists as written, though it leads nowhere
        {"DANGLING", "Dangling"},
        {"QVORLHLP.TXT", "QVORLHLP.TXT"},  // nothing matches: as written, to be created
        {"msgtm", "msgtm"},
        {"msgtmp2", "msgtmp2"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(find_regardless_of_case(dir / c.asked), dir / c.found) << c.asked;
    }
}

// The current directory belongs to the whole process, so it is put back before the results are
// compared. A bare name must come back bare, with no directory added in front.
TEST(HostFiles, RelativeNamesAreLookedUpInTheCurrentDirectory) {
    ScratchDir dir;
    dir.write("vorlhelp.txt", "help");
    char here[4096];
    ASSERT_NE(::getcwd(here, sizeof here), nullptr);
    ASSERT_EQ(::chdir(dir.path.c_str()), 0);
    const std::string found = find_regardless_of_case("VORLHELP.TXT");
    const std::string missing = find_regardless_of_case("QVORLHLP.TXT");
    ASSERT_EQ(::chdir(here), 0);
    EXPECT_EQ(found, "vorlhelp.txt");
    EXPECT_EQ(missing, "QVORLHLP.TXT");
}

// The host's setting says MSGTMP while the disk holds msgtmp. Reading, writing and removing must
// all settle on the existing file; a write that took the setting literally would leave a second
// file beside it.
TEST(HostFiles, FileFoundByCaseIsTheOneWrittenBackAndRemoved) {
    ScratchDir dir;
    dir.write("msgtmp", "the quoted original\r\n");
    RawFiles raw;
    HostFiles files(raw, HostSettings::from(MESSAGE_FILE, (dir / "MSGTMP").c_str(), nullptr));

    EXPECT_EQ(read_all(files, "MSGTMP"), "the quoted original\r\n");
    ASSERT_TRUE(write_all(files, "MSGTMP", "the reply\r\n"));
    EXPECT_EQ(dir.read("msgtmp"), "the reply\r\n");
    EXPECT_FALSE(dir.exists("MSGTMP"));
    EXPECT_TRUE(files.remove("MSGTMP"));
    EXPECT_FALSE(dir.exists("msgtmp"));

    // With no file of any case, the name is created as the program writes it.
    ASSERT_TRUE(write_all(files, "MSGTMP", "new\r\n"));
    EXPECT_EQ(dir.read("MSGTMP"), "new\r\n");
}

TEST(HostFiles, ExchangeFileGoesWhereTheHostSays) {
    ScratchDir dir;
    ASSERT_EQ(::mkdir((dir / "node1").c_str(), 0755), 0);
    dir.write("node1/MsgTmp", "quote\r\n");
    dir.write("IMPORT.TXT", "import\r\n");
    RawFiles raw;
    HostFiles files(raw, HostSettings::from(MESSAGE_FILE, (dir / "node1/msgtmp").c_str(), nullptr));

    // The program's name for the exchange file, in any case, is the host's file.
    EXPECT_EQ(files.path_of(MESSAGE_FILE), dir / "node1/MsgTmp");
    EXPECT_EQ(files.path_of("msgtmp"), dir / "node1/MsgTmp");
    EXPECT_EQ(read_all(files, MESSAGE_FILE), "quote\r\n");
    // Any other name is left alone.
    EXPECT_EQ(files.path_of(dir / "import.txt"), dir / "IMPORT.TXT");
    EXPECT_EQ(files.path_of("MSGTMP.BAK"), "MSGTMP.BAK");
}

TEST(HostFiles, SettingsFromTheEnvironmentValues) {
    struct Case {
        const char* msgtmp;
        const char* abort;
        std::string exchange;
        bool remove;
    };
    // An empty value counts as unset for both settings. Removal needs the exact word in any case,
    // so "removed" and "1" leave it off.
    const Case cases[] = {
        {nullptr, nullptr, "MSGTMP", false},
        {"", "", "MSGTMP", false},
        {"/bbs/node3/msgtmp", "remove", "/bbs/node3/msgtmp", true},
        {"temp1/MSGTMP", "REMOVE", "temp1/MSGTMP", true},
        {nullptr, "keep", "MSGTMP", false},
        {nullptr, "removed", "MSGTMP", false},
        {nullptr, "1", "MSGTMP", false},
    };
    for (const Case& c : cases) {
        const HostSettings s = HostSettings::from(MESSAGE_FILE, c.msgtmp, c.abort);
        EXPECT_EQ(s.exchange_file, c.exchange) << (c.msgtmp ? c.msgtmp : "(unset)");
        EXPECT_EQ(s.remove_on_abort, c.remove) << (c.abort ? c.abort : "(unset)");
    }
}

// Code 0 is the ending with a save, and it keeps the file even when removal is on. Codes 1 and 2
// lose the file only if removal was asked for.
TEST(HostFiles, AbortRemoveTakesTheExchangeFileOnEveryEndingWithoutASave) {
    struct Case {
        int code;
        bool remove_on_abort;
        bool kept;
    };
    const Case cases[] = {
        {0, true, true},  {1, true, false}, {2, true, false},
        {0, false, true}, {1, false, true}, {2, false, true},
    };
    for (const Case& c : cases) {
        // A fresh directory for each case, since some of them delete the file.
        ScratchDir dir;
        dir.write("msgtmp", "quote\r\n");
        dir.write("OTHER", "x");
        RawFiles raw;
        HostSettings settings = HostSettings::from(MESSAGE_FILE, (dir / "MSGTMP").c_str(), nullptr);
        settings.remove_on_abort = c.remove_on_abort;
        HostFiles files(raw, settings);
        // FakeExit throws ProcessEnded where a real exit would not return, which lets the test
        // look at the directory afterwards. HostExit therefore has to remove the file before it
        // passes the code on. If end() came back normally, ended_with would still be -1 and the
        // comparison would fail.
        test::FakeExit real_exit;
        HostExit exit(real_exit, files);
        int ended_with = -1;
        try {
            exit.end(c.code);
        } catch (const test::ProcessEnded& ended) {
            ended_with = ended.code;
        }
        EXPECT_EQ(ended_with, c.code);
        EXPECT_EQ(dir.exists("msgtmp"), c.kept)
            << "code " << c.code << " remove " << c.remove_on_abort;
        // A neighbouring file must survive, so removal is limited to the exchange file.
        EXPECT_TRUE(dir.exists("OTHER"));
    }
}

}  // namespace
}  // namespace vorlan::os
