// Start-up: MSGTMP into the quote buffer, and the reply line.
#include <gtest/gtest.h>

#include "harness.hpp"
#include "quotes/quote_window.hpp"

namespace vorlan::test {
namespace {

// Every text here is compared byte for byte with the output. Its line ends are LF then CR, the
// reverse of the CR LF pairs in the quote files below.
constexpr const char* BANNER = "\n\rVORLAN v2.00 -- full-screen message editor for BBS callers\n\r";
constexpr const char* REPLY = "This is a Reply -- Quotes in Quote buffer.\n\r";
constexpr const char* NOT_A_REPLY = "Not a Reply -- No Quotes in Quote buffer.\n\r";
// This one has no line end, because the bell and the indicator follow it directly on the same
// line.
constexpr const char* TRUNCATING = "Too many lines in Quote file ... Truncating.  Press a key...";

// Copies the first quote_count entries as strings, so that a mismatch in a test prints the whole
// list of lines.
std::vector<std::string> quote_texts(const QuoteBuffer& b) {
    std::vector<std::string> out;
    for (int16_t i = 0; i < b.quote_count; ++i) out.emplace_back(b.lines[i]);
    return out;
}

// What start-up writes between the banner and "Press CTRL-K ? ...".
std::string startup_lines(const Harness& r) {
    // Needs both the banner and the help prompt in the output; the result is what lies between
    // them, neither included.
    const std::string& out = r.output();
    const size_t from = out.find(BANNER) + std::string(BANNER).size();
    return out.substr(from, out.find("Press CTRL-K ? for Help,") - from);
}

// The expected side of numbered_quotes(n): "quote 0" to "quote n-1" without line ends.
std::vector<std::string> numbered(int n) {
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) out.push_back("quote " + std::to_string(i));
    return out;
}

// One content of MSGTMP and the lines that loading must leave in the buffer.
struct LoadCase {
    const char* name;
    std::string file;
    std::vector<std::string> quotes;
};

TEST(LoadQuotes, CutsTheFileIntoQuoteLines) {
    // 77 characters are the most one piece holds, so this text fills a piece and leaves its line
    // end to the next.
    const std::string s77(77, 's');
    // Each piece has its own letter, so a cut in the wrong place shows up: 77 + 77 = 154, and 200
    // - 154 leaves 46.
    const std::string t200 = std::string(77, 'a') + std::string(77, 'b') + std::string(46, 'c');
    // The rule behind the cases: a piece ends at a line end or at 77 characters, and then loses at
    // most one final end byte, LF or 8Dh. Thus 76 letters and an 8Dh become 76 letters, while
    // "soft", 8Dh, CR LF keeps its 8Dh. The texts with a zero byte are given their lengths, 13 and
    // 11, since a plain literal would stop at the zero.
    const LoadCase cases[] = {
        {"empty file: a reply without lines", "", {}},
        {"CR LF is one line end", "one\r\ntwo\r\n", {"one", "two"}},
        {"a lone CR or LF stays a CR, ends a line", "cr\rin\nlf\n", {"cr\rin", "lf"}},
        {"200 characters: 77, 77, 46",
         t200 + "\r\n",
         {t200.substr(0, 77), t200.substr(77, 77), t200.substr(154)}},
        {"77 characters then CR LF: the line, then an empty one",
         s77 + "\r\nnext\r\n",
         {s77, "", "next"}},
        {"last line without an end", "a\r\nlast", {"a", "last"}},
        {"last line without an end, less a final 8Dh", "a\r\nlast\x8D", {"a", "last"}},
        {"8Dh then CR LF: the 8Dh stays", "soft\x8D\r\n", {"soft\x8D"}},
        {"8Dh as the 77th character is removed",
         std::string(76, 'e') + "\x8D"
                                "rest\r\n",
         {std::string(76, 'e'), "rest"}},
        {"only one end byte removed", "two\x8D\x8D\r\nlf\n\n", {"two\x8D\x8D", "lf", ""}},
        {"a saved soft end runs into the next line", "wrapped \x8Dnext\r\n", {"wrapped \x8Dnext"}},
        {"1Ah ends the file",
         "kept\r\nhalf\x1A"
         "gone\r\nnever\r\n",
         {"kept", "half"}},
        {"a zero byte ends the text of its piece",
         std::string("ab\0cd\r\nnext\r\n", 13),
         {"ab", "next"}},
        {"a piece that starts with a zero byte is empty",
         std::string("\0zz\r\nnext\r\n", 11),
         {"", "next"}},
        {"blanks and control bytes kept", "  \x1b[2J\t \r\n", {"  \x1b[2J\t "}},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Start-up itself loads the quotes, so the buffer can be checked as soon as the harness is
        // built.
        Harness r(Start::call().msgtmp(c.file));
        EXPECT_EQ(quote_texts(r.quotes.buffer), c.quotes);
        EXPECT_EQ(r.quotes.buffer.not_a_reply, 0);
        // Holds for the empty file too: being a reply depends on the file opening, not on the
        // number of lines.
        EXPECT_EQ(startup_lines(r), REPLY);
    }
}

// Compare the empty file above: both have no lines, but only a file that is absent sets
// not_a_reply.
TEST(LoadQuotes, NoFileIsNotAReply) {
    Harness r(Start::call());
    EXPECT_EQ(r.quotes.buffer.not_a_reply, 1);
    EXPECT_EQ(r.quotes.buffer.quote_count, 0);
    EXPECT_EQ(startup_lines(r), NOT_A_REPLY);
}

TEST(LoadQuotes, UnreadableFileIsNotAReply) {
    // The file exists here and only opening it fails; the outcome must equal that of no file at
    // all.
    Harness r(Start::call().msgtmp("hidden\r\n", {.fail_open = true}));
    EXPECT_EQ(r.quotes.buffer.not_a_reply, 1);
    EXPECT_EQ(r.quotes.buffer.quote_count, 0);
    EXPECT_EQ(startup_lines(r), NOT_A_REPLY);
}

TEST(LoadQuotes, ReadErrorEndsTheFileLikeItsEnd) {
    // Six bytes read, counting CR LF as one: "one", then "tw" as at an end
    // of file without a line end. No message; still a reply.
    Harness r(Start::call().msgtmp("one\r\ntwo\r\nthree\r\n", {.fail_read_after = 6}));
    // Reads 1 to 4 give "one" and its end, reads 5 and 6 give "tw"; "three" is never reached.
    EXPECT_EQ(quote_texts(r.quotes.buffer), (std::vector<std::string>{"one", "tw"}));
    EXPECT_EQ(r.quotes.buffer.not_a_reply, 0);
    EXPECT_EQ(startup_lines(r), REPLY);
}

// Only the message differs between the cases; the buffer must hold the same 150 lines in each.
struct LimitCase {
    const char* name;
    std::string file;
    bool truncated;
};

TEST(LoadQuotes, AtMost150LinesWithOneMessage) {
    // The limit counts pieces and not text, so even an empty 151st line brings the message.
    const LimitCase cases[] = {
        {"150 lines load whole", numbered_quotes(150), false},
        {"151 lines", numbered_quotes(151), true},
        {"151st piece only an empty line", numbered_quotes(150) + "\r\n", true},
        {"300 lines", numbered_quotes(300), true},
    };
    // Before the screen is cleared goto_xy does nothing: the error, then the
    // indicator behind it, then the reply line, all where the cursor stands.
    const std::string truncated = std::string("\x1b[K\x1b[31m") + TRUNCATING + "\a" +
                                  "\x1b[37m\x1b[KInsert : On \x1b[36m" + REPLY;
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A truncated load waits for a key of its own, the "k"; the "x" answers the start-up
        // prompt in both cases.
        Harness r(Start::call().msgtmp(c.file).keys(c.truncated ? "kx" : "x"));
        EXPECT_EQ(quote_texts(r.quotes.buffer), numbered(150));
        EXPECT_EQ(startup_lines(r), c.truncated ? truncated : std::string(REPLY));
    }
}

// An endless MSGTMP of 10-byte lines that counts what is read from it.
class EndlessFile : public seam::TextStream {
  public:
    // The counter belongs to the file system object, so it can still be read after the stream is
    // gone.
    explicit EndlessFile(long& reads) : reads_(reads) {}
    // Reads 1 to 9 give 'q' and the tenth gives LF. No end of file ever comes, so a loader without
    // a limit would hang here.
    int get() override { return ++reads_ % 10 == 0 ? '\n' : 'q'; }
    bool put(uint8_t) override { return false; }
    bool error() const override { return false; }
    bool close() override { return true; }

  private:
    long& reads_;
};

class EndlessFiles : public seam::FileSystem {
  public:
    // Any name opens the endless stream, and all streams add to the one counter.
    std::unique_ptr<seam::TextStream> open_read(const std::string&) override {
        return std::make_unique<EndlessFile>(reads);
    }
    std::unique_ptr<seam::TextStream> open_write(const std::string&) override { return nullptr; }
    bool remove(const std::string&) override { return false; }
    long reads = 0;
};

TEST(LoadQuotes, HugeFileIsReadOnlyToTheLimit) {
    EndlessFiles endless;
    Harness h(
        Start().file_system(endless).mode(Mode::local).keys("k"));  // for the truncation error
    // Called directly and not through start-up, so the count covers this load alone.
    load_quotes(h.ws, h.quotes);
    EXPECT_EQ(h.quotes.buffer.quote_count, MAX_QUOTE_LINES);
    // The overflow is noticed only once the 151st piece has been read, hence 1510 reads and not
    // 1500.
    EXPECT_EQ(endless.reads, 151 * 10);  // 150 lines and the piece that overflowed
    EXPECT_NE(h.console.output.find(TRUNCATING), std::string::npos);
}

}  // namespace
}  // namespace vorlan::test
