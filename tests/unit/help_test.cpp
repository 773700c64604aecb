// The help screens: the bytes sent for a help file, what the caller's
// screen shows at the prompt (through the vt option on a terminal that does
// not home on a clear too), the repaint afterwards, and the messages when
// the file is missing.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "control/key_tables.hpp"
#include "editor/keys.hpp"
#include "files/help.hpp"
#include "harness.hpp"
#include "keystrokes.hpp"
#include "lean_compare.hpp"
#include "quotes/quote_window.hpp"
#include "screen.hpp"

namespace vorlan::test {
namespace {

constexpr const char* CTRL_K_HELP = "\x0b?";
constexpr const char* CLEAR = "\f\x1b[2J";  // the clear
constexpr const char* PROMPT = "\nPress any key to return ... ";

struct HelpStreamCase {
    const char* name;
    std::string file;  // bytes on disk
    std::string sent;  // what goes out between the clear and the prompt
};

TEST(HelpScreen, StreamForTheFile) {
    const std::vector<HelpStreamCase> cases = {
        {"line ends become LF CR", "one\r\ntwo\r\n", "one\n\rtwo\n\r"},
        {"no final line end", "one\r\ntwo", "one\n\rtwo"},
        {"a bare LF too", "one\ntwo\n", "one\n\rtwo\n\r"},
        {"a lone CR passes", "a\rb\r\n", "a\rb\n\r"},
        {"1Ah ends the text",
         "shown\r\n\x1A"
         "hidden\r\n",
         "shown\n\r"},
        {"colours pass unchanged", "\x1b[33mKeys\x1b[36m\r\n", "\x1b[33mKeys\x1b[36m\n\r"},
        {"an empty file", "", ""},
    };
    for (const HelpStreamCase& c : cases) {
        Harness ed(Start::call());
        ed.files.files[EDITOR_HELP_FILE] = c.file;
        EXPECT_EQ(ed.press(CTRL_K_HELP), -1) << c.name;  // waiting at the prompt
        EXPECT_EQ(ed.take(), CLEAR + c.sent + PROMPT) << c.name;
    }
}

TEST(HelpScreen, PromptPlacementOnTheScreen) {
    // With a final line end one empty row separates text and prompt.
    Harness ended(Start::call());
    ended.files.files[EDITOR_HELP_FILE] = "Keys\r\nMore keys\r\n";
    EXPECT_EQ(ended.press(CTRL_K_HELP), -1);
    Screen a;
    a.feed(ended.line.output);
    EXPECT_EQ(a.row(1), "Keys") << a.dump();
    EXPECT_EQ(a.row(2), "More keys");
    EXPECT_EQ(a.row(3), "");
    EXPECT_EQ(a.row(4), "Press any key to return ...");
    EXPECT_EQ(a.cursor_column(), 29);

    // Without one, the prompt starts below, after the last character.
    Harness open_ended(Start::call());
    open_ended.files.files[EDITOR_HELP_FILE] = "Keys\r\nabc";
    EXPECT_EQ(open_ended.press(CTRL_K_HELP), -1);
    Screen b;
    b.feed(open_ended.line.output);
    EXPECT_EQ(b.row(2), "abc") << b.dump();
    EXPECT_EQ(b.row(3), "   Press any key to return ...");
}

TEST(HelpScreen, KeyGivesTheWindowAndRowOneBack) {
    Harness ed(Start::call().message({"first line", "second line"}).at({.line = 1, .column = 4}));
    ed.files.files[EDITOR_HELP_FILE] = "\x1b[33mHelp\x1b[36m text\r\n";
    // "/" is the same as "?"; the cursor key at the prompt gives up only its
    // ESC, and the rest of it is typed into the message.
    EXPECT_EQ(ed.press("\x0b/\x1b[A"), KEEP_EDITING);
    Screen screen;
    screen.feed(ed.line.output);
    EXPECT_EQ(screen.row(1), "Insert : On") << screen.dump();
    EXPECT_EQ(screen.row(2), "first line");
    EXPECT_EQ(screen.row(3), "seco[And line");
    EXPECT_EQ(screen.row(4), "");
    EXPECT_EQ(screen.row(5), "");  // the help text is gone
    EXPECT_EQ(screen.cursor_row(), 3);
    EXPECT_EQ(screen.cursor_column(), 7);
}

// With the extended keys their page follows the editor's, one key each;
// a sysop who removed it gets the editor's page alone.
TEST(HelpScreen, ExtendedKeysPageFollows) {
    seam::Settings extended;
    extended.keys = seam::Settings::Keys::extended;
    for (const std::string keys : {"a", "ab"}) {
        for (const bool present : {true, false}) {
            SCOPED_TRACE(keys + (present ? ", the page there" : ", no page"));
            Harness ed(Start::call().with(extended).message({"kept"}));
            ed.files.files[EDITOR_HELP_FILE] = "Editor keys\r\n";
            if (present) ed.files.files[EXTENDED_HELP_FILE] = "Extended keys\r\n";
            const bool waits = present && keys == "a";  // at the second page's key
            EXPECT_EQ(ed.press(CTRL_K_HELP + keys), waits ? -1 : KEEP_EDITING);
            Screen screen;
            screen.feed(ed.line.output);
            EXPECT_EQ(screen.row(1), waits ? "Extended keys" : "Insert : On") << screen.dump();
            // The second key is the page's, or typed when there is none.
            if (!waits) {
                EXPECT_EQ(screen.row(2), (present ? "" : keys.substr(1)) + "kept");
            }
        }
    }
}

// xterm and PuTTY leave the cursor where it was on ESC [ 2 J: through the vt
// option every help page (the editor's, the extended keys', the quote
// window's) still starts on row 1 of such a terminal, with the cursor left
// in the middle of the screen before each.
TEST(HelpScreen, WithVtEveryPageStartsOnRowOneOfAVtTerminal) {
    seam::Settings extended;
    extended.keys = seam::Settings::Keys::extended;
    Harness ed(Start().with(extended).msgtmp(numbered_quotes(30)));
    ed.files.files[EDITOR_HELP_FILE] = "Editor keys\r\nmore\r\n";
    ed.files.files[EXTENDED_HELP_FILE] = "Extended keys\r\n";
    ed.files.files[QUOTE_HELP_FILE] = "Quote keys\r\n";
    Keys keys{"x"};
    keys += typed("one\rtwo\rthree words");
    keys += {CTRL_K_HELP, " ", " ", "\x0bQ", " "};
    keys += repeated("\x18", 12);
    keys += {"?", " ", "\x11"};
    const Recording rec = ed.record(keys, {"1", "38400", "60", "300"});
    const std::vector<std::string> sent = through_line(rec.chunks, LineSetup{{"vt"}});
    Screen screen(Screen::Clears::vt);
    std::vector<std::string> first_rows;
    for (const std::string& chunk : sent) {
        screen.feed(chunk);
        const bool prompt =
            screen.row(screen.cursor_row()).find("Press any key to return") != std::string::npos;
        if (prompt) first_rows.push_back(screen.row(1));
    }
    EXPECT_EQ(first_rows, (std::vector<std::string>{"Editor keys", "Extended keys", "Quote keys"}))
        << screen.dump();
}

TEST(HelpScreen, MissingFileShowsErrorThenNotice) {
    Harness ed(Start::call().message({"kept"}).at({.line = 0, .column = 2}));
    EXPECT_EQ(ed.press(CTRL_K_HELP), -1);  // at the error's key wait
    Screen at_error;
    at_error.feed(ed.line.output);
    EXPECT_EQ(at_error.row(1), "Sysop Error : Unable to find Help files.  Please notify Sysop.");
    EXPECT_EQ(at_error.cell(1, 1).foreground, 1);
    EXPECT_EQ(at_error.row(2), "kept");  // nothing was cleared

    Harness whole(Start::call().message({"kept"}).at({.line = 0, .column = 2}));
    EXPECT_EQ(whole.press(std::string(CTRL_K_HELP) + "ab"), KEEP_EDITING);
    const std::string expected =
        "\x1b[1;1H\x1b[K\x1b[31mSysop Error : Unable to find Help files.  Please notify Sysop.\x07"
        "\x1b[37m\x1b[1;1H\x1b[KInsert : On \x1b[36m\x1b[2;3H"
        "\x1b[1;1H\x1b[K\x1b[33mCtrl-K D to save.  Ctrl-K A to abort."
        "\x1b[37m\x1b[1;1H\x1b[KInsert : On \x1b[36m\x1b[2;3H";
    EXPECT_EQ(whole.take(), expected);
}

TEST(HelpScreen, ReadErrorEndsTheTextAndThePromptFollows) {
    Harness ed(Start::call().message({"kept"}));
    ed.files.files[EDITOR_HELP_FILE] = "abcdefgh\r\n";
    ed.files.faults[EDITOR_HELP_FILE].fail_read_after = 3;
    EXPECT_EQ(ed.press(std::string(CTRL_K_HELP) + "k"), KEEP_EDITING);
    const std::string out = ed.take();
    EXPECT_EQ(out.rfind(CLEAR + std::string("abc") + PROMPT, 0), 0u) << out;
    Screen screen;
    screen.feed(ed.line.output);
    EXPECT_EQ(screen.row(2), "kept");
    EXPECT_EQ(screen.row(1), "Insert : On");
}

TEST(HelpScreen, PageHelpFileLeavesTheScreenAloneWhenMissing) {
    Harness ed(Start::call());
    EXPECT_EQ(page_help_file(ed.ws, QUOTE_HELP_FILE), 0);
    EXPECT_EQ(ed.take(), "");
    ed.files.files[QUOTE_HELP_FILE] = "Q\r\n";
    ed.line.type("k");
    EXPECT_EQ(page_help_file(ed.ws, QUOTE_HELP_FILE), 1);
    // The caller repaints: nothing is sent after the prompt.
    EXPECT_EQ(ed.take(), CLEAR + std::string("Q\n\r") + PROMPT);
}

// The sample files shipped in help/, found beside this source file.
std::string shipped_help(const char* name) {
    std::string path = __FILE__;
    path = path.substr(0, path.rfind('/')) + "/../../help/" + name;
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

TEST(HelpScreen, ShippedFilesFitTheScreenAndEndInCyan) {
    for (const char* name : {EDITOR_HELP_FILE, QUOTE_HELP_FILE, EXTENDED_HELP_FILE}) {
        const std::string file = shipped_help(name);
        ASSERT_FALSE(file.empty()) << name;
        ASSERT_EQ(file.substr(file.size() - 7), "\x1b[36m\r\n") << name;
        for (size_t at = file.find('\n'); at != std::string::npos; at = file.find('\n', at + 1))
            EXPECT_EQ(file[at - 1], '\r') << name << " at byte " << at;

        Harness ed(Start::call());
        ed.files.files[name] = file;
        ed.line.type("k");
        ASSERT_EQ(page_help_file(ed.ws, name), 1);
        Screen screen;
        screen.feed(ed.line.output);
        // Nothing scrolled away (a long file or a line wrapping past column
        // 80 would push the title off row 1), and the prompt is cyan.
        EXPECT_NE(screen.row(1).find("VORLAN"), std::string::npos) << screen.dump();
        EXPECT_EQ(screen.row(screen.cursor_row()), "Press any key to return ...") << screen.dump();
        EXPECT_EQ(screen.cell(1, screen.cursor_row()).foreground, 6) << name;  // cyan
    }
}

// A key of a table as its help file speaks of it: the names its row's
// description gives before the colon ("Ctrl-H, Backspace: delete left"),
// and whether it has a command (a bell or a key that does nothing is left
// out of the help).
struct HelpKey {
    std::vector<std::string> names;
    bool command;
};

HelpKey help_key(const std::string& description, bool command) {
    HelpKey key{{}, command && description.find("does nothing") == std::string::npos};
    const std::string names = description.substr(0, description.find(':'));
    for (size_t at = 0; at <= names.size();) {
        const size_t comma = std::min(names.find(", ", at), names.size());
        key.names.push_back(names.substr(at, comma - at));
        at = comma + 2;
    }
    return key;
}

template <typename Rows>
void add_keys(std::vector<HelpKey>& keys, const Rows& rows) {
    for (const auto& row : rows) keys.push_back(help_key(row.description, row.action != nullptr));
}

void add_keys(std::vector<HelpKey>& keys, const LocalKeyMap& map) {
    for (const LocalKey& row : map.keys) keys.push_back(help_key(row.description, true));
}

// The rows of an extended table that are not the standard one's: a key the
// standard table lacks, or one that does something else.
template <typename Row>
void add_extended_only(std::vector<HelpKey>& keys, std::span<const Row> standard,
                       std::span<const Row> extended) {
    for (const Row& row : extended) {
        bool same = false;
        for (const Row& s : standard)
            same = same || (key_of(s) == key_of(row) && s.action == row.action);
        if (!same) keys.push_back(help_key(row.description, row.action != nullptr));
    }
}

// The keys a help file speaks of, in its text as the caller reads it
// (colours and CRs left out): a second key ("Ctrl-K D"), or a word that is
// a key's name in some table ("Enter", "PgUp"; "Ctrl-Left/Right" is two).
std::vector<std::string> keys_spoken_of(const std::string& file,
                                        const std::set<std::string>& vocabulary) {
    std::string text;
    for (size_t i = 0; i < file.size(); ++i) {
        if (file[i] == '\x1b') {
            while (i < file.size() && !std::isalpha(static_cast<unsigned char>(file[i]))) ++i;
        } else if (file[i] != '\r') {
            text += file[i];
        }
    }
    const auto space = [&](size_t at) {
        return at >= text.size() || std::isspace(static_cast<unsigned char>(text[at]));
    };
    std::vector<std::string> spoken;
    for (size_t i = 0; i < text.size();) {
        if (space(i)) {
            ++i;
            continue;
        }
        size_t end = i;
        while (!space(end)) ++end;
        const std::string word = text.substr(i, end - i);
        i = end;
        if ((word == "Ctrl-K" || word == "Ctrl-Q") && !space(end + 1) && space(end + 2)) {
            spoken.push_back(word + " " + text[end + 1]);
            i = end + 2;
            continue;
        }
        std::stringstream parts(word);
        for (std::string part; std::getline(parts, part, '/');) {
            while (!part.empty() && part.front() == '(') part.erase(0, 1);
            while (!part.empty() && std::string(",.;:)").find(part.back()) != std::string::npos)
                part.pop_back();
            if (vocabulary.count(part) != 0) spoken.push_back(part);
        }
    }
    return spoken;
}

// Each shipped help file names every key with a command of the tables of
// its screen (the editor's standard tables and the local keys; the quote
// window's; the rows the extended keys add or change), and names no key
// those tables do not give. A prefix is named by any of its second keys.
TEST(HelpScreen, ShippedFilesNameEveryKeyTheirTablesGiveAndNoOther) {
    std::vector<HelpKey> standard, extended, extended_only, quote;
    add_keys(standard, control_keys());
    add_keys(standard, k_keys());
    add_keys(standard, q_keys());
    add_keys(standard, editor_keys());
    add_keys(extended, extended_control_keys());
    add_keys(extended, extended_k_keys());
    add_keys(extended, extended_q_keys());
    add_keys(extended, editor_keys());
    add_extended_only<KeyEntry>(extended_only, control_keys(), extended_control_keys());
    add_extended_only<SecondKey>(extended_only, k_keys(), extended_k_keys());
    add_extended_only<SecondKey>(extended_only, q_keys(), extended_q_keys());
    add_keys(quote, quote_window_keys());
    add_keys(quote, quote_keys());
    std::set<std::string> vocabulary;
    for (const auto* keys : {&standard, &extended, &quote}) {
        for (const HelpKey& key : *keys) vocabulary.insert(key.names.begin(), key.names.end());
    }
    struct Page {
        const char* file;
        const std::vector<HelpKey>& names_every;  // the keys it must name
        const std::vector<HelpKey>& names_only;   // the keys it may name
    };
    for (const Page& page :
         {Page{EDITOR_HELP_FILE, standard, standard},
          Page{EXTENDED_HELP_FILE, extended_only, extended}, Page{QUOTE_HELP_FILE, quote, quote}}) {
        SCOPED_TRACE(page.file);
        const std::vector<std::string> spoken = keys_spoken_of(shipped_help(page.file), vocabulary);
        ASSERT_FALSE(spoken.empty());
        for (const HelpKey& key : page.names_every) {
            if (!key.command) continue;
            bool named = false;
            for (const std::string& name : key.names) {
                for (const std::string& s : spoken)
                    named = named || s == name || s.rfind(name + " ", 0) == 0;
            }
            EXPECT_TRUE(named) << "the help does not name " << key.names[0];
        }
        for (const std::string& s : spoken) {
            // A punctuation key alone is another screen's ("press ? there").
            if (s.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") ==
                std::string::npos)
                continue;
            bool given = false;
            for (const HelpKey& key : page.names_only) {
                for (const std::string& name : key.names)
                    given = given || (key.command && name == s);
            }
            EXPECT_TRUE(given) << "the help names " << s << ", which the tables do not give";
        }
    }
}

}  // namespace
}  // namespace vorlan::test
