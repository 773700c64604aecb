// Drafts: their bytes both ways, and the store on a real directory with
// hostile names and contents in it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "fakes.hpp"
#include "linux/draft_store.hpp"
#include "message/draft.hpp"

namespace vorlan {
namespace {

struct Text {
    std::string text;
    bool soft = false;
};

// Each text must fit MessageLine's fixed buffer with its closing NUL, and there may be at most
// MAX_LINES of them. Nothing here checks either, so the tests keep their input within those
// limits.
LineTable table_of(const std::vector<Text>& lines) {
    LineTable table;
    for (const Text& t : lines) {
        auto line = std::make_unique<MessageLine>();
        // std::string::copy writes no terminator, which is why the NUL is set by hand afterwards.
        t.text.copy(line->text, t.text.size());
        line->text[t.text.size()] = '\0';
        line->length = static_cast<int16_t>(t.text.size());
        line->soft_break = t.soft ? 1 : 0;
        table.lines[table.line_count++] = std::move(line);
    }
    return table;
}

TEST(Draft, BytesAreTheHeaderThenTheSavedFormALineAFileLine) {
    const LineTable table = table_of({{"A first line", true}, {"wrapped on", false}, {"", false}});
    // A soft end is written as a blank, \x8D and LF, a hard end as CR LF. The blank is part of the
    // end, not of the text: "A first line" has none of its own. The empty last line leaves only
    // its CR LF.
    EXPECT_EQ(draft_bytes(table, "Jo Smith"),
              "VORLAN draft 2\nJo Smith\nA first line \x8D\nwrapped on\r\n\r\n");
    // The identity cannot end the header early, nor hide a byte.
    EXPECT_EQ(draft_identity("a\nb\\c\x7f"), "a\\x0Ab\\x5Cc\\x7F");
}

TEST(Draft, ReadBackGivesTheLinesAndTheirEnds) {
    // The awkward texts imitate the line ends themselves. A soft " \x8D" is written as " \x8D
    // \x8D\n", and only the last blank, \x8D and LF may be taken off again. A hard line ending in
    // \x8D has CR LF after it, so its \x8D stays text. "text ending in a blank " gets a second
    // blank when written and must lose just that one.
    const std::vector<Text> lines = {
        {"Dear sysop,", false},
        {"the first paragraph runs on past the wrap column", true},
        {"and ends here.", false},
        {"", false},
        {std::string(79, 'x'), false},
        {"a line with a lone \r in it", false},
        {"text ending in a blank ", true},
        {"!", false},
        // A blank and code page 437's \x8D typed are no soft end.
        {"caf\x8D \x8D la", false},
        {"ends in a blank and \x8D", true},
        {"and once more \x8D", false},
        {" \x8D", true},
        {"  \x8D \x8D", false},
    };
    std::vector<DraftLine> read;
    ASSERT_EQ(read_draft(draft_bytes(table_of(lines), "caller"), "caller", read), DraftRead::whole);
    // This has to be an ASSERT, since the loop below indexes read by the size of lines.
    ASSERT_EQ(read.size(), lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(read[i].text, lines[i].text);
        EXPECT_EQ(read[i].soft_break, lines[i].soft);
    }
    // A message at its limits, every line holding them, comes back whole.
    std::vector<Text> full;
    // 77 letters, a blank and \x8D make 79 bytes, the longest line the reader takes whole. Every
    // such text ends like a soft end, while the real ends alternate between soft and hard.
    for (int i = 0; i < MAX_LINES; ++i)
        full.push_back({std::string(77, 'w') + " \x8D", i % 2 == 0});
    // The vector still holds the lines of the first part here, so the size check also shows that
    // read_draft replaces what it is given.
    ASSERT_EQ(read_draft(draft_bytes(table_of(full), "caller"), "caller", read), DraftRead::whole);
    ASSERT_EQ(read.size(), full.size());
    EXPECT_EQ(read.back().text, full.back().text);
    // Any text a line can hold (every byte but NUL and LF), mostly the
    // bytes of the line ends, comes back as it was written.
    std::mt19937 random(11);
    // The seed is fixed, so a failing round comes back with the same bytes on the next run.
    const char likely[] = {' ', '\x8D', '\r', 'a'};
    for (int round = 0; round < 200; ++round) {
        // One line at least, because a header with no line after it reads as unreadable, not as
        // whole.
        std::vector<Text> message(1 + random() % MAX_LINES);
        for (Text& line : message) {
            // The remainder runs from 0 to LINE_CAPACITY inclusive, so both empty and completely
            // full lines turn up.
            const size_t n = random() % (LINE_CAPACITY + 1);
            for (size_t k = 0; k < n; ++k) {
                // About half the characters come from the four likely ones. With evenly spread
                // bytes, a blank followed by \x8D would hardly ever occur.
                char c = random() % 2 ? likely[random() % 4] : static_cast<char>(random());
                // The reader stops at a NUL and at an LF that belongs to no line end, so neither
                // can be part of a text that is to come back whole.
                if (c == '\0' || c == '\n') c = ' ';
                line.text += c;
            }
            line.soft = random() % 2 == 0;
        }
        ASSERT_EQ(read_draft(draft_bytes(table_of(message), "caller"), "caller", read),
                  DraftRead::whole);
        ASSERT_EQ(read.size(), message.size());
        for (size_t i = 0; i < message.size(); ++i) {
            // ASSERT stops at the first difference instead of reporting every later line of up to
            // 200 messages. The round and line number say where it was.
            ASSERT_EQ(read[i].text, message[i].text) << round << " " << i;
            ASSERT_EQ(read[i].soft_break, message[i].soft) << round << " " << i;
        }
    }
}

// A fault in the header, or before any text has been read, yields no lines at all. A later fault
// yields partial, with the lines before it and whatever was read of the line it struck.
TEST(Draft, WhatIsNotWholeGivesTheLinesBeforeItsFault) {
    const std::string head = "VORLAN draft 2\ncaller\n";
    const std::string good = draft_bytes(table_of({{"text", false}}), "caller");
    std::string too_many = head;
    // The loop runs to MAX_LINES inclusive, so this draft is exactly one line over the limit.
    for (int i = 0; i <= MAX_LINES; ++i) too_many += "x\r\n";
    const std::string x79(79, 'x');
    struct Case {
        const char* name;
        std::string bytes;
        DraftRead result;
        std::vector<std::string> texts;
    };
    // The cut case drops three bytes from "text\r\n", the final t and the CR LF, and so leaves
    // "tex". A NUL has to be added as std::string(1, '\0'), because a literal would end there when
    // appended. "no \x8D" and "end" are separate literals because the e would otherwise be read as
    // another hex digit of the escape. In "soft \x8Dhard" the h is no hex digit, so it needs no
    // split.
    const Case cases[] = {
        {"another caller's",
         draft_bytes(table_of({{"text", false}}), "someone else"),
         DraftRead::other_caller,
         {}},
        {"no mark", "text\r\n", DraftRead::unreadable, {}},
        {"another version", "VORLAN draft 3\ncaller\ntext\r\n", DraftRead::unreadable, {}},
        {"no identity line", "VORLAN draft 2\ncaller", DraftRead::unreadable, {}},
        {"no line at all", head, DraftRead::unreadable, {}},
        {"a NUL first", head + std::string(1, '\0') + "b\r\n", DraftRead::unreadable, {}},
        {"cut in its last line", good.substr(0, good.size() - 3), DraftRead::partial, {"tex"}},
        {"a line of 80",
         head + "a\r\n" + std::string(80, 'x') + "\r\n",
         DraftRead::partial,
         {"a", x79}},
        {"375 lines", too_many, DraftRead::partial, std::vector<std::string>(MAX_LINES, "x")},
        {"a NUL", head + "a\r\nb" + std::string(1, '\0') + "c\r\n", DraftRead::partial, {"a", "b"}},
        {"a bare LF", head + "a\nb\r\n", DraftRead::partial, {"a"}},
        {"too large", good + std::string(MAX_DRAFT_BYTES, 'x'), DraftRead::partial, {"text", x79}},
        // Version 2 ends a soft line with a LF; version 1 did not.
        {"version 2, a blank and 8Dh",
         head + "no \x8D"
                "end\r\n",
         DraftRead::whole,
         {"no \x8D"
          "end"}},
        {"version 1",
         "VORLAN draft 1\ncaller\nsoft \x8Dhard\r\n",
         DraftRead::whole,
         {"soft", "hard"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The vector starts with a line in it, so a case that expects no lines fails if read_draft
        // leaves old content behind.
        std::vector<DraftLine> read{{"left over", false}};
        EXPECT_EQ(read_draft(c.bytes, "caller", read), c.result);
        std::vector<std::string> texts;
        for (const DraftLine& line : read) texts.push_back(line.text);
        EXPECT_EQ(texts, c.texts);
        // Only a soft end read as one is soft: a line cut short is not.
        for (size_t i = 0; i < read.size(); ++i)
            EXPECT_EQ(read[i].soft_break, c.texts[i] == "soft") << i;
    }
    // Random bytes never crash the reader nor pass the message's limits.
    std::mt19937 random(7);
    for (int i = 0; i < 2000; ++i) {
        // Odd rounds put the noise after a valid draft, so that it reaches the code that reads
        // lines. Even rounds are noise from the first byte and exercise the header checks.
        std::string bytes = i % 2 ? good : "";
        const size_t n = random() % 300;
        for (size_t k = 0; k < n; ++k) bytes += static_cast<char>(random());
        std::vector<DraftLine> read;
        read_draft(bytes, "caller", read);
        EXPECT_LE(read.size(), static_cast<size_t>(MAX_LINES));
        for (const DraftLine& line : read)
            EXPECT_LE(line.text.size(), static_cast<size_t>(LINE_CAPACITY));
    }
}

// Whatever draft_bytes writes must stay within MAX_DRAFT_BYTES, since read_draft gives only
// partial for more. A full message under the longest identity is the worst case, so the identity
// needs a bound of its own.
TEST(Draft, AnyNameWithAFullMessageIsADraftItsReaderTakes) {
    const std::vector<Text> full(MAX_LINES, {std::string(79, 'w'), true});
    const std::string long_name(70000, 'n');
    // Both names are 70000 bytes long and differ only in the last one. An identity made by simply
    // cutting the name would be the same for both.
    const std::string almost_the_same = std::string(69999, 'n') + "m";
    // Each \x01 is escaped to four characters, so 20000 of them would become 80000. The bound has
    // to hold for the escaped form, not just for the name.
    const std::string all_escaped(20000, '\x01');
    for (const std::string& caller : {long_name, almost_the_same, all_escaped, std::string("Jo")}) {
        SCOPED_TRACE(caller.substr(0, 8) + "... of " + std::to_string(caller.size()));
        const std::string bytes = draft_bytes(table_of(full), caller);
        EXPECT_LE(bytes.size(), MAX_DRAFT_BYTES);
        EXPECT_LE(draft_identity(caller).size(), 256u);
        // The identity is a header line of its own, and an LF inside it would push the rest of the
        // name into the message text.
        EXPECT_EQ(draft_identity(caller).find('\n'), std::string::npos);
        std::vector<DraftLine> read;
        EXPECT_EQ(read_draft(bytes, caller, read), DraftRead::whole);
        EXPECT_EQ(read.size(), full.size());
    }
    // A name cut to its bound still names one caller.
    EXPECT_NE(draft_identity(long_name), draft_identity(almost_the_same));
    std::vector<DraftLine> read;
    EXPECT_EQ(read_draft(draft_bytes(table_of(full), long_name), almost_the_same, read),
              DraftRead::other_caller);
}

TEST(Draft, TextIsAnyCharacterButABlank) {
    EXPECT_FALSE(holds_text(table_of({{"", false}})));
    // A soft line of three blanks still counts as no text, while the single full stop below is
    // enough.
    EXPECT_FALSE(holds_text(table_of({{"", false}, {"   ", true}, {"", false}})));
    EXPECT_TRUE(holds_text(table_of({{"", false}, {"  .", false}})));
}

// The store on a directory of the test's own.
class DraftStoreTest : public ::testing::Test {
  protected:
    // mkdtemp fills in the X's in place, so the pattern must be a writable array. The directory
    // for store_ is not made here: the store has to create it, and the tests check the mode it
    // gets.
    void SetUp() override {
        char pattern[] = "/tmp/vorlan-drafts-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        top_ = pattern;
        store_ = top_ + "/store";
    }
    // The permissions come first because rm cannot empty a directory it may not write to. The
    // semicolon lets rm run even if chmod fails, and the status tested is that of rm. A failed
    // clean-up is printed but does not fail the test.
    void TearDown() override {
        const std::string command = "chmod -R u+rwx '" + top_ + "'; rm -rf '" + top_ + "'";
        if (std::system(command.c_str()) != 0) std::perror("rm");
    }
    static seam::DraftOwner owner(const std::string& caller) { return draft_owner(caller); }
    // The index picks one of the caller's candidate names: 0 is the one a draft normally goes to,
    // and LinuxDraftStore::NAMES is the old name. It must be within the list that file_names
    // returns.
    std::string file_of(const std::string& caller, size_t name = 0) const {
        return store_ + "/" + os::LinuxDraftStore::file_names(owner(caller))[name];
    }
    // A file that cannot be opened gives an empty string, so comparing the result with non-empty
    // text also proves that the file is there. The open follows links.
    static std::string bytes_of(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::string top_, store_;
    // The store reports its failures here, and the tests read them back from output.
    test::FakeDiagnostics diagnostics_;
};

TEST_F(DraftStoreTest, PrivateWholeAndOneACaller) {
    os::LinuxDraftStore store(store_, 7, diagnostics_);
    EXPECT_TRUE(store.write(owner("Jo Smith"), "first"));
    EXPECT_TRUE(store.write(owner("Jo Smith"), "second"));  // replaces, whole
    EXPECT_TRUE(store.write(owner("Al Jones"), "another"));
    struct stat st {};
    ASSERT_EQ(::stat(store_.c_str(), &st), 0);
    // The mask leaves out the file type bits, so only the permissions are compared.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(file_of("Jo Smith").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    std::string bytes;
    EXPECT_EQ(store.read(owner("Jo Smith"), bytes), seam::DraftStore::Found::draft);
    EXPECT_EQ(bytes, "second");
    EXPECT_EQ(store.read(owner("Al Jones"), bytes), seam::DraftStore::Found::draft);
    EXPECT_EQ(bytes, "another");
    store.remove(owner("Jo Smith"));
    EXPECT_EQ(store.read(owner("Jo Smith"), bytes), seam::DraftStore::Found::none);
    // Nothing but the drafts themselves is left in the store.
    const std::string left = "ls -A '" + store_ + "' | wc -l";
    // ls -A lists hidden files too, so a leftover temporary file would be counted. Only Al Jones's
    // draft should remain.
    FILE* ls = ::popen(left.c_str(), "r");
    int count = -1;
    ASSERT_EQ(std::fscanf(ls, "%d", &count), 1);
    ::pclose(ls);
    EXPECT_EQ(count, 1);
}

TEST_F(DraftStoreTest, NoCallerNameReachesAnotherFile) {
    // The name with a NUL needs its length of 6 spelled out, because a string built from the bare
    // literal would stop at "nul". The last name looks like one of the store's own file names.
    const std::string names[] = {"../../etc/passwd",
                                 "/etc/passwd",
                                 "a/b",
                                 "..",
                                 ".",
                                 "",
                                 std::string(1000, 'n'),
                                 std::string("nul\0in", 6),
                                 "\x1b[2J\r\n",
                                 "draft-0000000000000000"};
    os::LinuxDraftStore store(store_, 7, diagnostics_);
    for (const std::string& name : names) {
        SCOPED_TRACE(testing::PrintToString(name));
        const std::string file = os::LinuxDraftStore::file_names(owner(name))[0];
        // Six characters of "draft-" and a digest of 64 hex digits make 70, however long the
        // caller's name is.
        EXPECT_EQ(file.size(), 70u);
        EXPECT_EQ(file.rfind("draft-", 0), 0u);
        // The search starts after the prefix. With only hex digits there, the name can hold no
        // slash, dot or control character, and so cannot lead out of the directory.
        EXPECT_EQ(file.find_first_not_of("0123456789abcdef", 6), std::string::npos);
        EXPECT_TRUE(store.write(owner(name), "text of " + name));
        std::string bytes;
        EXPECT_EQ(store.read(owner(name), bytes), seam::DraftStore::Found::draft);
        EXPECT_EQ(bytes, "text of " + name);
    }
    // A digest that is no digest names no file.
    for (const seam::DraftOwner& bad :
         {seam::DraftOwner{"../../etc", "x", ""}, seam::DraftOwner{"", "x", ""},
          seam::DraftOwner{std::string(65, 'a'), "x", ""}}) {
        // The first digest holds characters that are not hex, the second is empty, and the third
        // is all hex digits but one longer than 64. With no file name to go to, the write must
        // fail.
        EXPECT_TRUE(os::LinuxDraftStore::file_names(bad).empty());
        EXPECT_FALSE(store.write(bad, "text"));
    }
    struct stat st {};
    EXPECT_NE(::stat((top_ + "/etc").c_str(), &st), 0) << "a name reached outside the store";
}

TEST_F(DraftStoreTest, WhatIsNoDraftOfOursIsLeftAlone) {
    os::LinuxDraftStore store(store_, 7, diagnostics_);
    // A first write makes the directory, so that the cases below have somewhere to plant their
    // files.
    ASSERT_TRUE(store.write(owner("warm up"), "x"));  // the store exists
    const std::string outside = top_ + "/outside.txt";
    std::ofstream(outside) << "the sysop's own file";
    struct Case {
        const char* name;
        // The lambdas capture nothing, so they convert to a plain function pointer. They return
        // void because ASSERT needs that, and a failed ASSERT leaves only the lambda, not the
        // test.
        void (*plant)(const std::string& path, const std::string& outside);
        seam::DraftStore::Found found;
    };
    // A vector and not an array, because one more case is added when the test runs as root. For
    // the FIFO, an ordinary open for reading would wait for a writer, so a store that opened it
    // that way would hang the test.
    std::vector<Case> cases = {
        {"a link to a file outside",
         [](const std::string& p, const std::string& o) {
             ASSERT_EQ(::symlink(o.c_str(), p.c_str()), 0);
         },
         seam::DraftStore::Found::none},
        {"a directory",
         [](const std::string& p, const std::string&) { ASSERT_EQ(::mkdir(p.c_str(), 0700), 0); },
         seam::DraftStore::Found::none},
        {"a FIFO",
         [](const std::string& p, const std::string&) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
         seam::DraftStore::Found::none},
        {"a huge file",
         [](const std::string& p, const std::string&) {
             // One byte over the limit is enough to tell a cut file from one that just fits.
             std::ofstream(p) << std::string(seam::DraftStore::MAX_BYTES + 1, 'x');
         },
         seam::DraftStore::Found::cut},
        {"random bytes",
         [](const std::string& p, const std::string&) { std::ofstream(p) << "\x01\xff random"; },
         seam::DraftStore::Found::draft},
    };
    // Only root can make a file of another user's.
    const bool root = ::geteuid() == 0;
    if (root) {
        cases.push_back({"a file of another user",
                         [](const std::string& p, const std::string&) {
                             std::ofstream(p) << "theirs";
                             ASSERT_EQ(::chown(p.c_str(), 65534, 65534), 0);
                         },
                         seam::DraftStore::Found::none});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string caller = c.name;
        c.plant(file_of(caller), outside);
        std::string bytes;
        // A link, a directory, a FIFO or another user's file counts as no draft. A regular file of
        // our own does count, even with random bytes in it: under this name the store asks for no
        // header.
        EXPECT_EQ(store.read(owner(caller), bytes), c.found);
        if (c.found == seam::DraftStore::Found::none) {
            EXPECT_EQ(bytes, "");
        }
        // A file too large is read no further than a draft can hold.
        if (c.found == seam::DraftStore::Found::cut) {
            EXPECT_EQ(bytes, std::string(seam::DraftStore::MAX_BYTES, 'x'));
        }
        // What is in the way is never followed, opened for writing nor
        // replaced: the caller's drafts go on under another name.
        struct stat before {};
        // lstat describes the link itself. stat would describe the file outside, and the
        // comparison after the remove would then say nothing about the link.
        ASSERT_EQ(::lstat(file_of(caller).c_str(), &before), 0);
        EXPECT_TRUE(store.write(owner(caller), "new draft"));
        EXPECT_EQ(store.read(owner(caller), bytes), seam::DraftStore::Found::draft);
        EXPECT_EQ(bytes, "new draft");
        store.remove(owner(caller));
        // After the remove no name of this caller may yield a draft, neither the one just written
        // to nor the planted one.
        EXPECT_EQ(store.read(owner(caller), bytes), seam::DraftStore::Found::none);
        // Both a write and a remove have happened by now, so this shows that neither went through
        // the link.
        EXPECT_EQ(bytes_of(outside), "the sysop's own file");
        struct stat after {};
        // This is true for the huge file and the random bytes. Those are the caller's to replace
        // and remove, so they must be gone. Everything else must still be the same object, with
        // the same inode and mode.
        const bool ours = S_ISREG(before.st_mode) && before.st_uid == ::geteuid();
        if (ours) {
            // This caller's own file that no draft could be read from.
            EXPECT_NE(::lstat(file_of(caller).c_str(), &after), 0);
        } else {
            ASSERT_EQ(::lstat(file_of(caller).c_str(), &after), 0);
            EXPECT_EQ(after.st_ino, before.st_ino);
            EXPECT_EQ(after.st_mode, before.st_mode);
        }
    }
    if (root) {
        // File permissions do not hold root back, so only the store's own check of the owner keeps
        // this file as it was.
        EXPECT_EQ(bytes_of(file_of("a file of another user")), "theirs");
    }
}

TEST_F(DraftStoreTest, AnotherCallersDraftIsNeverTakenReplacedOrRemoved) {
    os::LinuxDraftStore store(store_, 7, diagnostics_);
    ASSERT_TRUE(store.write(owner("warm up"), "x"));
    // Builds a draft by hand, so that a test can choose the version and whose identity stands in
    // the header.
    const auto draft = [](const std::string& caller, const std::string& text, int version = 2) {
        return "VORLAN draft " + std::to_string(version) + "\n" + draft_identity(caller) + "\n" +
               text + "\r\n";
    };
    // The old name comes after the NAMES current ones in the list from file_names, so this count
    // is also its index.
    const size_t old_name = os::LinuxDraftStore::NAMES;
    std::string bytes;

    // As if two names' digests met: Bob's draft where Ann's would be. Ann's
    // goes under her next name.
    const std::string bobs = draft("Bob", "Bob's text");
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // the store looks at it.
    std::ofstream(file_of("Ann")) << bobs;
    // There is a file at Ann's first name, but its header names Bob, so it must not be offered to
    // her.
    EXPECT_EQ(store.read(owner("Ann"), bytes), seam::DraftStore::Found::none);
    EXPECT_TRUE(store.write(owner("Ann"), draft("Ann", "Ann's text")));
    EXPECT_EQ(bytes_of(file_of("Ann")), bobs);
    EXPECT_EQ(bytes_of(file_of("Ann", 1)), draft("Ann", "Ann's text"));
    EXPECT_EQ(store.read(owner("Ann"), bytes), seam::DraftStore::Found::draft);
    EXPECT_EQ(bytes, draft("Ann", "Ann's text"));
    store.remove(owner("Ann"));
    EXPECT_EQ(store.read(owner("Ann"), bytes), seam::DraftStore::Found::none);
    // Removing Ann's draft goes through her names as well and must pass over the one that holds
    // Bob's.
    EXPECT_EQ(bytes_of(file_of("Ann")), bobs);

    // Under the old name the digest could be made to meet: only a file that
    // names this caller is this caller's.
    const std::string olds[] = {draft("Bob", "Bob's old text", 1), "no header at all"};
    // The file with no header is the telling one: under a current name it would count as the
    // caller's own, under the old name it must not.
    for (const std::string& other : olds) {
        SCOPED_TRACE(other);
        std::ofstream(file_of("Cy", old_name)) << other;
        EXPECT_EQ(store.read(owner("Cy"), bytes), seam::DraftStore::Found::none);
        EXPECT_TRUE(store.write(owner("Cy"), draft("Cy", "new")));
        store.remove(owner("Cy"));
        // The write and the remove must both leave the other's file as it was, byte for byte.
        EXPECT_EQ(bytes_of(file_of("Cy", old_name)), other);
    }
    // A caller's own draft under the old name is offered once: the next
    // draft takes its place under the new one.
    std::ofstream(file_of("Di", old_name)) << draft("Di", "old text", 1);
    EXPECT_EQ(store.read(owner("Di"), bytes), seam::DraftStore::Found::draft);
    EXPECT_EQ(bytes, draft("Di", "old text", 1));
    EXPECT_TRUE(store.write(owner("Di"), draft("Di", "new text")));
    // A non-zero result means the old file is gone. Had the write left it there, the old text
    // could be offered again later.
    EXPECT_NE(::access(file_of("Di", old_name).c_str(), F_OK), 0);
    EXPECT_EQ(bytes_of(file_of("Di")), draft("Di", "new text"));
}

// A limit on the size of the files this process writes while it lives, as
// `ulimit -f` sets one; a write past it fails instead of ending the process.
class FileSizeLimit {
  public:
    // The signal is ignored before the limit is lowered, because the default action of SIGXFSZ
    // ends the process. Both settings belong to the whole process, so any other file written in
    // the same scope meets the limit too. Keep that scope small.
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &before_);
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        ::sigaction(SIGXFSZ, &ignore, &signal_before_);
        rlimit limit = before_;
        // Only the soft limit changes. The hard one is kept from before_, so even an unprivileged
        // process can raise the soft limit again in the destructor.
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // The limit is lifted while the signal is still ignored, so at no point can a write past the
    // limit end the process.
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &before_);
        ::sigaction(SIGXFSZ, &signal_before_, nullptr);
    }
    // A copy would restore the old settings when it was destroyed, while the original still relied
    // on the new ones.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    rlimit before_{};
    struct sigaction signal_before_ {};
};

TEST_F(DraftStoreTest, AFailedWriteIsSaidOnceAndTriedAgain) {
    // The store's parent is missing at first, then there.
    const std::string parent = top_ + "/later";
    // The store is built while it cannot work yet, and the same object is used throughout. It must
    // try again at each call instead of remembering that it failed.
    os::LinuxDraftStore store(parent + "/store", 7, diagnostics_);
    std::string bytes;
    EXPECT_EQ(store.read(owner("Jo"), bytes), seam::DraftStore::Found::none);
    EXPECT_FALSE(store.write(owner("Jo"), "lost"));
    ASSERT_EQ(::mkdir(parent.c_str(), 0700), 0);
    EXPECT_TRUE(store.write(owner("Jo"), "first"));
    // A read and a write have both met the missing parent, yet only one line may have been said.
    EXPECT_EQ(std::count(diagnostics_.output.begin(), diagnostics_.output.end(), '\n'), 1)
        << diagnostics_.output;
    EXPECT_NE(diagnostics_.output.find(parent + "/store"), std::string::npos);

    // Past the file-size limit: one line for the kind of failure, however
    // often it comes, and the draft before stays whole.
    diagnostics_.output.clear();
    {
        // The system takes the first 4 bytes and then fails with EFBIG. Had the store written
        // straight into the draft's file, "first" would be damaged by now.
        FileSizeLimit limit(4);
        EXPECT_FALSE(store.write(owner("Jo"), "second, longer than the limit"));
        EXPECT_FALSE(store.write(owner("Jo"), "third, longer than the limit"));
    }
    EXPECT_EQ(diagnostics_.output, "vorlan: a draft could not be kept in " + parent +
                                       "/store: " + std::strerror(EFBIG) + "\n");
    EXPECT_EQ(store.read(owner("Jo"), bytes), seam::DraftStore::Found::draft);
    EXPECT_EQ(bytes, "first");
    EXPECT_TRUE(store.write(owner("Jo"), "fourth"));
    EXPECT_EQ(store.read(owner("Jo"), bytes), seam::DraftStore::Found::draft);
    EXPECT_EQ(bytes, "fourth");
    // No temporary file is left behind.
    size_t files = 0;
    // The iterator leaves out only the dot entries, so a hidden temporary file would be counted as
    // well.
    for (const auto& entry : std::filesystem::directory_iterator(parent + "/store")) {
        (void)entry;
        ++files;
    }
    EXPECT_EQ(files, 1u);
}

TEST_F(DraftStoreTest, AgesCountRightOnEveryBoard) {
    // 49000 days is more seconds than 32 bits hold: a minute-old draft must
    // not look older than that.
    const struct {
        // The period the store keeps drafts for. 49000 days are 4,233,600,000 seconds, past the
        // 2,147,483,647 that a signed 32-bit number holds, while 3650 days are 315,360,000 and
        // fit.
        int days;
        int age_days;  // of the draft's file; 0: a minute
        bool kept;
    } cases[] = {{49000, 0, true}, {3650, 0, true}, {3650, 3649, true}, {3650, 3651, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.days) + " days, a draft of " + std::to_string(c.age_days));
        {
            // This store only makes the file, and its 7 days play no part in the result. The file
            // is then aged, and a new store with the period under test decides whether to keep it.
            os::LinuxDraftStore store(store_, 7, diagnostics_);
            ASSERT_TRUE(store.write(owner("Jo"), "text"));
        }
        // The days are widened to time_t before they are multiplied. The ages 3649 and 3651 lie a
        // full day to either side of 3650, so the seconds the test takes cannot change the result.
        const time_t age = c.age_days == 0 ? 60 : time_t{c.age_days} * 24 * 3600;
        // The first entry is the access time, left as it is, and the second is the modification
        // time, which the store goes by.
        struct timespec times[2] = {{0, UTIME_OMIT}, {::time(nullptr) - age, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, file_of("Jo").c_str(), times, 0), 0);
        os::LinuxDraftStore store(store_, c.days, diagnostics_);
        std::string bytes;
        EXPECT_EQ(store.read(owner("Jo"), bytes) == seam::DraftStore::Found::draft, c.kept);
    }
}

TEST_F(DraftStoreTest, OldDraftsGoUnaskedAndAStoreOfAnotherKindIsRefused) {
    {
        os::LinuxDraftStore store(store_, 7, diagnostics_);
        ASSERT_TRUE(store.write(owner("old"), "old"));
        ASSERT_TRUE(store.write(owner("new"), "new"));
    }
    const std::string old_file = file_of("old");
    // Eight days is one more than the 7 the next store is given, so "old" is past its time and
    // "new" is not.
    struct timespec times[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 8 * 24 * 3600, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, old_file.c_str(), times, 0), 0);
    os::LinuxDraftStore store(store_, 7, diagnostics_);
    std::string bytes;
    EXPECT_EQ(store.read(owner("new"), bytes), seam::DraftStore::Found::draft);
    EXPECT_EQ(store.read(owner("old"), bytes), seam::DraftStore::Found::none);
    // The file itself must be gone from the directory, not just hidden from read.
    EXPECT_NE(::access(old_file.c_str(), F_OK), 0);

    // A store that is a file, or whose parent is missing, keeps nothing.
    std::ofstream(top_ + "/a file") << "x";
    for (const std::string& bad : {top_ + "/a file", top_ + "/missing/store"}) {
        SCOPED_TRACE(bad);
        // Each refused store gets diagnostics of its own, so the message found below can only be
        // about that store.
        test::FakeDiagnostics said;
        os::LinuxDraftStore refused(bad, 7, said);
        EXPECT_FALSE(refused.write(owner("caller"), "text"));
        EXPECT_EQ(refused.read(owner("caller"), bytes), seam::DraftStore::Found::none);
        EXPECT_NE(said.output.find("draft store"), std::string::npos) << said.output;
    }
}

}  // namespace
}  // namespace vorlan
