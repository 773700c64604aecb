// MSGTMP on real files through the Linux text streams, where it is not what
// a BBS leaves: a directory, a file the program may not read, and a file of
// 1 GiB. Start-up must carry on as for no reply (or read only the 151 lines
// it takes), and a save must never be reported as done when it was not.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "harness.hpp"
#include "linux/dos_files.hpp"

namespace vorlan::test {
namespace {

// The Linux file streams under one directory, counting the characters
// read through them.
class InDirectory : public seam::FileSystem {
  public:
    explicit InDirectory(std::string dir) : dir_(std::move(dir)) {}

    std::unique_ptr<seam::TextStream> open_read(const std::string& name) override {
        std::unique_ptr<seam::TextStream> inner = dos_.open_read(path(name));
        if (!inner) return nullptr;
        return std::make_unique<Counted>(std::move(inner), characters_read);
    }
    std::unique_ptr<seam::TextStream> open_write(const std::string& name) override {
        return dos_.open_write(path(name));
    }
    std::unique_ptr<seam::TextStream> open_replace(const std::string& name) override {
        return dos_.open_replace(path(name));
    }
    bool remove(const std::string& name) override { return dos_.remove(path(name)); }

    std::string path(const std::string& name) const { return dir_ + "/" + name; }
    long characters_read = 0;

  private:
    class Counted : public seam::TextStream {
      public:
        Counted(std::unique_ptr<seam::TextStream> inner, long& count)
            : inner_(std::move(inner)), count_(count) {}
        int get() override {
            const int c = inner_->get();
            if (c >= 0) ++count_;
            return c;
        }
        bool put(uint8_t byte) override { return inner_->put(byte); }
        bool error() const override { return inner_->error(); }
        bool close() override { return inner_->close(); }

      private:
        std::unique_ptr<seam::TextStream> inner_;
        long& count_;
    };

    os::DosFileSystem dos_;
    std::string dir_;
};

// Root reads a file of mode 000 all the same: while this lives the test
// acts as the user nobody, so that such a file is unreadable.
class AsOrdinaryUser {
  public:
    AsOrdinaryUser() : switched_(::geteuid() == 0 && ::seteuid(65534) == 0) {}
    ~AsOrdinaryUser() {
        if (switched_ && ::seteuid(0) != 0) std::abort();
    }
    AsOrdinaryUser(const AsOrdinaryUser&) = delete;
    AsOrdinaryUser& operator=(const AsOrdinaryUser&) = delete;
    bool ordinary() const { return ::geteuid() != 0; }

  private:
    bool switched_;
};

std::string scratch_dir() {
    char pattern[] = "/tmp/vorlan-faults-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) std::abort();
    ::chmod(pattern, 0755);  // open to nobody too
    return pattern;
}

// A remote call on fakes whose files are real ones in a directory of its
// own, removed with everything in it at the end.
class RealFiles {
  public:
    RealFiles() : dir(scratch_dir()), files(dir), h(Start().file_system(files)) {}
    ~RealFiles() {
        const std::string msgtmp = files.path("MSGTMP");
        ::rmdir(msgtmp.c_str());
        std::remove(msgtmp.c_str());
        ::rmdir(dir.c_str());
    }
    RealFiles(const RealFiles&) = delete;
    RealFiles& operator=(const RealFiles&) = delete;

    // Start-up; keys answer its waits.
    int start(const std::string& keys) {
        h.line.type(keys);
        return h.start({"1", "2400", "45", "180"});
    }

    std::string on_disk(const std::string& name) const {
        std::ifstream in(files.path(name), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    const std::string dir;
    InDirectory files;
    Harness h;
};

// A save that failed at the open, with "hello" typed: its error, then its
// notice.
const std::string OPEN_FAILURE =
    "\x1b[31mUnable to save your message ( CTRL-K A to abort ) Press a key ...\a"
    "\x1b[37m\x1b[1;1H\x1b[KInsert : On \x1b[36m\x1b[2;6H\x1b[1;1H\x1b[K\x1b[33m"
    "Please Notify Sysop. Press a key ...";
const std::string NO_REPLY = "Not a Reply -- No Quotes in Quote buffer.\n\r";

TEST(RealMsgtmp, DirectoryIsNoReplyAndIsNeverSavedInto) {
    RealFiles run;
    const std::string msgtmp = run.files.path("MSGTMP");
    ASSERT_EQ(::mkdir(msgtmp.c_str(), 0755), 0);
    ASSERT_EQ(run.start("x"), KEEP_EDITING);
    EXPECT_EQ(run.h.quotes.buffer.not_a_reply, 1);
    EXPECT_NE(run.h.line.output.find(NO_REPLY), std::string::npos);
    EXPECT_EQ(run.h.press("hello\x0b"
                          "Dkk"),
              KEEP_EDITING);
    EXPECT_NE(run.h.line.output.find(OPEN_FAILURE), std::string::npos);
    EXPECT_STREQ(run.h.ws.table.lines[0]->text, "hello");
    struct stat st {};
    ASSERT_EQ(::stat(msgtmp.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(run.h.press("\x0b"
                          "Ay"),
              MESSAGE_ABANDONED);
}

TEST(RealMsgtmp, UnreadableFileIsNoReplyAndStaysAsItWas) {
    RealFiles run;
    const std::string msgtmp = run.files.path("MSGTMP");
    std::ofstream(msgtmp, std::ios::binary) << "someone else's message\r\n";
    ASSERT_EQ(::chmod(msgtmp.c_str(), 0), 0);
    {
        AsOrdinaryUser user;
        ASSERT_TRUE(user.ordinary()) << "cannot give up root to make a file unreadable";
        ASSERT_EQ(run.start("x"), KEEP_EDITING);
        EXPECT_EQ(run.h.quotes.buffer.not_a_reply, 1);
        EXPECT_EQ(run.h.quotes.buffer.quote_count, 0);
        EXPECT_NE(run.h.line.output.find(NO_REPLY), std::string::npos);
        // Not writable either: the save fails and says so.
        EXPECT_EQ(run.h.press("hello\x0b"
                              "Dkk"),
                  KEEP_EDITING);
        EXPECT_NE(run.h.line.output.find(OPEN_FAILURE), std::string::npos);
    }
    EXPECT_EQ(run.on_disk("MSGTMP"), "someone else's message\r\n");
    EXPECT_EQ(run.files.characters_read, 0);
}

// The host's MSGTMP a link to a file elsewhere: the save puts the message in
// place of the link and leaves the file it pointed to as it was.
TEST(RealMsgtmp, LinkIsReplacedByTheSavedMessageNeverWrittenThrough) {
    RealFiles run;
    const std::string elsewhere = run.files.path("elsewhere");
    std::ofstream(elsewhere, std::ios::binary) << "the quoted message\r\n";
    const std::string msgtmp = run.files.path("MSGTMP");
    ASSERT_EQ(::symlink(elsewhere.c_str(), msgtmp.c_str()), 0);
    ASSERT_EQ(run.start("x"), KEEP_EDITING);
    EXPECT_EQ(run.h.quotes.buffer.quote_count, 1);
    EXPECT_EQ(run.h.press("my answer\x0b"
                          "D"),
              MESSAGE_SAVED);
    EXPECT_EQ(run.on_disk("elsewhere"), "the quoted message\r\n");
    struct stat st {};
    ASSERT_EQ(::lstat(msgtmp.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(run.on_disk("MSGTMP"), "my answer\r\n");
    std::remove(elsewhere.c_str());
}

// A MSGTMP this user may not write is refused as the open of a file for
// writing refuses it, even where the directory would let a new file take
// its place.
TEST(RealMsgtmp, FileThisUserMayNotWriteIsNeverReplaced) {
    RealFiles run;
    ASSERT_EQ(::chmod(run.dir.c_str(), 0777), 0);
    const std::string msgtmp = run.files.path("MSGTMP");
    std::ofstream(msgtmp, std::ios::binary) << "someone else's message\r\n";
    ASSERT_EQ(::chmod(msgtmp.c_str(), 0444), 0);
    {
        AsOrdinaryUser user;
        ASSERT_TRUE(user.ordinary()) << "cannot give up root to make a file read-only";
        ASSERT_EQ(run.start("x"), KEEP_EDITING);
        EXPECT_EQ(run.h.quotes.buffer.quote_count, 1);
        EXPECT_EQ(run.h.press("hello\x0b"
                              "Dkk"),
                  KEEP_EDITING);
        EXPECT_NE(run.h.line.output.find(OPEN_FAILURE), std::string::npos);
    }
    EXPECT_EQ(run.on_disk("MSGTMP"), "someone else's message\r\n");
}

struct HugeCase {
    const char* name;
    std::string start;       // the bytes before the hole
    long characters;         // what start-up may read of it
    std::string last_quote;  // quote line 149
};

TEST(RealMsgtmp, GibibyteFileIsReadOnlyTo151Lines) {
    std::string lines;
    long first_151 = 0;
    for (int i = 0; i < 200; ++i) {
        const std::string text = "quote " + std::to_string(i);
        lines += text + "\r\n";
        if (i < 151) first_151 += static_cast<long>(text.size()) + 1;  // CR LF reads as one
    }
    const HugeCase cases[] = {
        {"200 lines, then zero bytes to 1 GiB", lines, first_151, "quote 149"},
        // 77 zero bytes make each piece, an empty quote line.
        {"1 GiB of zero bytes", "", 151 * 77, ""},
    };
    for (const HugeCase& c : cases) {
        SCOPED_TRACE(c.name);
        RealFiles run;
        const std::string msgtmp = run.files.path("MSGTMP");
        std::ofstream(msgtmp, std::ios::binary) << c.start;
        ASSERT_EQ(::truncate(msgtmp.c_str(), off_t{1} << 30), 0);  // sparse: no disk used
        ASSERT_EQ(run.start("kx"),
                  KEEP_EDITING);  // the truncation error's key, then "Press any key"
        EXPECT_EQ(run.h.quotes.buffer.quote_count, MAX_QUOTE_LINES);
        EXPECT_EQ(std::string(run.h.quotes.buffer.lines[149]), c.last_quote);
        EXPECT_EQ(run.files.characters_read, c.characters);
        const std::string& out = run.h.line.output;
        EXPECT_NE(out.find("Too many lines in Quote file ... Truncating.  Press a key..."),
                  std::string::npos);
        EXPECT_NE(out.find("This is a Reply -- Quotes in Quote buffer."), std::string::npos);
    }
}

}  // namespace
}  // namespace vorlan::test
