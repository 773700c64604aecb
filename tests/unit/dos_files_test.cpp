// DOS text-mode files on real temporary files.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "linux/dos_files.hpp"

namespace vorlan::os {
namespace {

// Checks a file system layer that reads and writes text the DOS way, using real files: line ends
// and the 1Ah end mark, opening and removing, replacing a file whole, and errors from the disk.
// Each test works in a temporary directory of its own, made before it and removed after it. Tests
// set up or inspect raw bytes with the helpers here and go through files_ for the side being
// tested, so both directions are compared with what is really on the disk. Names come from path(),
// which also notes them for the cleanup.
class DosFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        // An array and not a pointer to a literal, since mkdtemp writes the final name over the
        // X's.
        char pattern[] = "/tmp/vorlan-files-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        // The files go first because rmdir refuses a directory that isn't empty; a file made
        // without path() would leave the directory behind. Names that were never created, or noted
        // twice, just fail to be removed.
        for (const std::string& f : made_) std::remove(f.c_str());
        ::rmdir(dir_.c_str());
    }
    // Creates nothing, it builds the name and remembers it. The result is a copy, so it stays
    // valid when the list grows.
    std::string path(const std::string& name) {
        made_.push_back(dir_ + "/" + name);
        return made_.back();
    }
    // Gives the bytes untranslated, so CRs show. A missing file also reads as empty, so a test for
    // absence has to look another way.
    std::string on_disk(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    void put_on_disk(const std::string& file, const std::string& bytes) {
        std::ofstream(file, std::ios::binary) << bytes;
    }
    std::string read_all(const std::string& file) {
        auto stream = files_.open_read(file);
        EXPECT_NE(stream, nullptr);
        if (stream == nullptr) return "";
        std::string text;
        // The value is kept as an int until it is known not to be negative; as a char, byte 0xFB
        // could look like the end.
        for (int c; (c = stream->get()) >= 0;) text.push_back(static_cast<char>(c));
        EXPECT_EQ(stream->get(), -1);  // stays at the end
        EXPECT_FALSE(stream->error());
        EXPECT_TRUE(stream->close());
        return text;
    }

    // What the directory holds, in byte order.
    std::vector<std::string> entries() {
        std::vector<std::string> names;
        if (DIR* dir = ::opendir(dir_.c_str())) {
            while (const dirent* entry = ::readdir(dir)) {
                const std::string name = entry->d_name;
                if (name != "." && name != "..") names.push_back(name);
            }
            ::closedir(dir);
        }
        // readdir promises no order, and the tests compare whole lists.
        std::sort(names.begin(), names.end());
        return names;
    }

    DosFileSystem files_;
    std::string dir_;
    std::vector<std::string> made_;
};

TEST_F(DosFiles, ReadingFollowsTextModeRules) {
    struct Case {
        const char* what;
        std::string disk;
        std::string read;
    };
    // A CR is dropped when an LF follows directly, so in CR CR LF the first stays and the second
    // goes. To decide, the reader must look one byte past a CR, and the row with 1Ah after a CR
    // checks that the CR is still delivered when that byte ends the text. The row with a NUL gives
    // its length, as the string would otherwise stop there.
    const Case cases[] = {
        {"CR LF is LF", "one\r\ntwo\r\n", "one\ntwo\n"},
        {"a lone LF stays", "one\ntwo", "one\ntwo"},
        {"a lone CR stays", "a\rb\r", "a\rb\r"},
        {"CR CR LF", "a\r\r\nb", "a\r\nb"},
        {"1Ah ends reading",
         "text\r\n\x1a"
         "after",
         "text\n"},
        {"1Ah right after a CR",
         "a\r\x1a"
         "b",
         "a\r"},
        {"high bytes and NUL pass", std::string("\xfb\x8d\0z", 4), std::string("\xfb\x8d\0z", 4)},
        {"empty file", "", ""},
    };
    for (const Case& c : cases) {
        const std::string file = path("read.txt");
        put_on_disk(file, c.disk);
        EXPECT_EQ(read_all(file), c.read) << c.what;
    }
}

TEST_F(DosFiles, LargeFileIsReadWhole) {
    const std::string file = path("large.txt");
    std::string disk, expected;
    // Makes 1,188,890 bytes on disk, of which 100,000 CRs must vanish. In a file this long, CR LF
    // pairs can also fall across the edge of a read buffer.
    for (int i = 0; i < 100000; ++i) {
        disk += "line " + std::to_string(i) + "\r\n";
        expected += "line " + std::to_string(i) + "\n";
    }
    put_on_disk(file, disk);
    EXPECT_EQ(read_all(file), expected);
}

TEST_F(DosFiles, WritingTurnsLfIntoCrLf) {
    const std::string file = path("out.txt");
    auto stream = files_.open_write(file);
    ASSERT_NE(stream, nullptr);
    // LF becomes CR LF, while the lone CR at the end and the high byte pass unchanged. The cast
    // keeps 0x8d from turning negative where char is signed.
    for (char c : std::string("Hello \x8d\nworld\n\r"))
        EXPECT_TRUE(stream->put(static_cast<uint8_t>(c)));
    EXPECT_FALSE(stream->error());
    EXPECT_TRUE(stream->close());
    EXPECT_EQ(on_disk(file), "Hello \x8d\r\nworld\r\n\r");
}

TEST_F(DosFiles, OpenWriteTruncatesAndUsesTheUmask) {
    const std::string file = path("trunc.txt");
    put_on_disk(file, "old contents that are long");
    ::chmod(file.c_str(), 0600);
    auto stream = files_.open_write(file);
    ASSERT_NE(stream, nullptr);
    stream->put('x');
    EXPECT_TRUE(stream->close());
    EXPECT_EQ(on_disk(file), "x");

    // The umask belongs to the whole process, so it is put back right after the open, before an
    // assertion could leave the test.
    const mode_t old = ::umask(022);
    const std::string fresh = path("fresh.txt");
    auto created = files_.open_write(fresh);
    ::umask(old);
    ASSERT_NE(created, nullptr);
    EXPECT_TRUE(created->close());
    struct stat st {};
    ASSERT_EQ(::stat(fresh.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST_F(DosFiles, MissingFilesAndDirectoriesDoNotOpen) {
    EXPECT_EQ(files_.open_read(dir_ + "/nothing-here"), nullptr);
    // On Linux, open() for reading succeeds on a directory, so the null result needs a check
    // beyond the open itself.
    EXPECT_EQ(files_.open_read(dir_), nullptr);
    EXPECT_EQ(files_.open_write(dir_ + "/no/such/dir/file"), nullptr);
    EXPECT_FALSE(files_.remove(dir_ + "/nothing-here"));
}

TEST_F(DosFiles, RemoveDeletes) {
    const std::string file = path("gone.txt");
    put_on_disk(file, "x");
    EXPECT_TRUE(files_.remove(file));
    EXPECT_EQ(::access(file.c_str(), F_OK), -1);
}

// Writes past `bytes` fail with EFBIG while it lives, as on a full disk; the
// signal that would otherwise end the process is ignored, as the program
// ignores it.
class FileSizeLimit {
  public:
    // The limit covers the whole process, not one file, so an instance should live no longer than
    // the writes it is meant to stop.
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        // Starts from the saved limits and lowers the soft one alone. Lowering the hard limit as
        // well would keep an ordinary user from raising it again in the destructor.
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }

  private:
    rlimit saved_{};
    void (*previous_)(int) = nullptr;
};

TEST_F(DosFiles, AWriteFailingAtTheCloseFailsTheClose) {
    const std::string file = path("limit.txt");
    auto stream = files_.open_write(file);
    ASSERT_NE(stream, nullptr);
    EXPECT_TRUE(stream->put('a'));  // buffered
    EXPECT_TRUE(stream->put('b'));
    // Set after both puts, which therefore succeed into the buffer. The close has two bytes to
    // write and room for one, so the failure shows up there and must not get lost.
    FileSizeLimit limit(1);
    EXPECT_FALSE(stream->close());
    EXPECT_TRUE(stream->error());
}

TEST_F(DosFiles, AFailedWriteSticks) {
    const std::string file = path("limit.txt");
    FileSizeLimit limit(1000);
    auto stream = files_.open_write(file);
    ASSERT_NE(stream, nullptr);
    bool failed = false;
    // Each LF takes two bytes, so the limit is reached after 500 of them, but a put fails only
    // once the buffer is written out. The cap of 1 << 20 keeps the loop finite if no failure is
    // ever reported.
    for (int i = 0; i < 1 << 20 && !failed; ++i) failed = !stream->put('\n');
    EXPECT_TRUE(failed);
    EXPECT_TRUE(stream->error());
    stream->put('a');
    EXPECT_TRUE(stream->error());  // sticky
    EXPECT_FALSE(stream->close());
}

// Nothing but a regular file is opened, and nothing blocks on the way: a
// FIFO without a writer would hold open() for reading until one comes.
TEST_F(DosFiles, OnlyRegularFilesOpenAndNothingWaits) {
    const std::string fifo = path("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& name :
         {fifo, std::string("/dev/null"), std::string("/dev/zero"), dir_}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(files_.open_read(name), nullptr);
        EXPECT_EQ(files_.open_write(name), nullptr);
    }
    // A reader on the FIFO would let a writer's open() through at once.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    // With a reader present the system would let the open succeed, so the refusal has to come from
    // the file's type.
    EXPECT_EQ(files_.open_write(fifo), nullptr);
    ::close(reader);
    struct stat st {};
    ASSERT_EQ(::stat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// A replacement is written beside the file and takes its place only when
// it closes whole: until then, and after any failure, the old file is as it
// was, and nothing of the replacement is left beside it.
TEST_F(DosFiles, AReplacementTakesThePlaceOfTheOldFileOnlyWhole) {
    const std::string file = path("MSGTMP");
    const std::string old_bytes = "the message being answered\r\n";
    enum class End { closed, close_fails, dropped };
    for (End end : {End::closed, End::close_fails, End::dropped}) {
        SCOPED_TRACE(static_cast<int>(end));
        // Restores the old contents for each round, as the round that closes well leaves the new
        // ones behind.
        put_on_disk(file, old_bytes);
        // An unusual mode, so that finding it afterwards shows it was carried over and not made
        // from a default and the umask.
        ASSERT_EQ(::chmod(file.c_str(), 0604), 0);
        {
            auto stream = files_.open_replace(file);
            ASSERT_NE(stream, nullptr);
            for (char c : std::string("new\n")) EXPECT_TRUE(stream->put(static_cast<uint8_t>(c)));
            EXPECT_EQ(on_disk(file), old_bytes);
            // The third way, dropped, does nothing here: the stream is destroyed at the end of the
            // block without a close, and the old file must survive that too.
            if (end == End::closed) {
                EXPECT_TRUE(stream->close());
            } else if (end == End::close_fails) {
                // The replacement is 5 bytes, "new" with CR LF, so a limit of 1 makes the final
                // write fail.
                FileSizeLimit limit(1);
                EXPECT_FALSE(stream->close());
            }
        }
        EXPECT_EQ(on_disk(file), end == End::closed ? "new\r\n" : old_bytes);
        struct stat st {};
        ASSERT_EQ(::lstat(file.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0604u);  // the old file's mode, kept
        EXPECT_EQ(entries(), std::vector<std::string>{"MSGTMP"});
    }
}

// A link where the file belongs is replaced itself, never written through;
// a name that stands for no file to write (a FIFO, a directory, a file
// this user may not write) is not replaced at all.
TEST_F(DosFiles, AReplacementNeverWritesThroughALinkOrOverWhatIsNoFile) {
    const std::string target = path("host-file");
    put_on_disk(target, "not the program's\n");
    const std::string link = path("MSGTMP");
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
    const std::string dangling = path("msgtmp2");
    ASSERT_EQ(::symlink(path("nowhere").c_str(), dangling.c_str()), 0);
    const mode_t mask = ::umask(027);
    // One link leads to a real file and one to nowhere. Either way lstat, which does not follow
    // links, must find a regular file under the link's own name.
    for (const std::string& name : {link, dangling}) {
        SCOPED_TRACE(name);
        auto stream = files_.open_replace(name);
        ASSERT_NE(stream, nullptr);
        EXPECT_TRUE(stream->put('x'));
        EXPECT_TRUE(stream->close());
        struct stat st {};
        ASSERT_EQ(::lstat(name.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0640u);  // a new file's: 0644 less the umask
        EXPECT_EQ(on_disk(name), "x");
    }
    ::umask(mask);
    EXPECT_EQ(on_disk(target), "not the program's\n");
    EXPECT_FALSE(std::ifstream(path("nowhere")).good());

    const std::string fifo = path("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string directory = path("directory");
    ASSERT_EQ(::mkdir(directory.c_str(), 0700), 0);
    for (const std::string& name : {fifo, directory}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(files_.open_replace(name), nullptr);
    }
    struct stat st {};
    ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    ::rmdir(directory.c_str());
    // Uppercase sorts first in byte order. The list has no "nowhere", so nothing was created
    // through the dangling link, and no leftover of a replacement either.
    EXPECT_EQ(entries(), (std::vector<std::string>{"MSGTMP", "fifo", "host-file", "msgtmp2"}));
}

TEST_F(DosFiles, ReadErrorIsReported) {
    // Nothing is mapped at address 0, so the first read of /proc/self/mem fails.
    auto stream = files_.open_read("/proc/self/mem");
    ASSERT_NE(stream, nullptr);
    // An error gives -1 just as the end of the file does; error() and the result of close() tell
    // the two apart.
    EXPECT_EQ(stream->get(), -1);
    EXPECT_TRUE(stream->error());
    EXPECT_FALSE(stream->close());
}

}  // namespace
}  // namespace vorlan::os
