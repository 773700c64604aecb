// Bad input that tries to get out: the sysop password in any byte the
// program writes, "%" in typed names and search texts, and control bytes of
// quoted and imported files reaching the caller's terminal.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "harness.hpp"

namespace vorlan::test {
namespace {

// Mixed case and ten characters long, so free_of_password searches for seven overlapping pieces of
// four, from offset 0 to offset 6.
constexpr const char* PASSWORD = "Qx7Vw9Pz3k";
constexpr const char* CTRL_K_P = "\x0bP";
constexpr const char* CTRL_K_I = "\x0bI";
constexpr const char* CTRL_K_E =
    "\x0b"
    "E";
constexpr const char* CTRL_K_D =
    "\x0b"
    "D";

// std::tolower takes an int that must fit an unsigned char or be EOF. The lambda's unsigned char
// parameter keeps bytes from 80h up, which screen output can hold, from arriving as negative
// numbers.
std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

// Any four characters of the password in a row, in any case.
::testing::AssertionResult free_of_password(const std::string& what, const std::string& bytes) {
    // Both sides are lowered first, so a piece echoed in the wrong case is still found. A match of
    // four is enough to fail, which catches a cut or partly overwritten password as well as a
    // whole one. The failure text names the place and prints the bytes in escaped form.
    const std::string password = lower(PASSWORD);
    const std::string seen = lower(bytes);
    for (size_t i = 0; i + 4 <= password.size(); ++i) {
        if (seen.find(password.substr(i, 4)) != std::string::npos) {
            return ::testing::AssertionFailure() << what << " holds \"" << password.substr(i, 4)
                                                 << "\": " << ::testing::PrintToString(bytes);
        }
    }
    return ::testing::AssertionSuccess();
}

// One complete run of the program: the option and keys go in, and the exit code, the sysop access
// left in the session, the diagnostics and the presence of OUT.TXT are compared afterwards. With
// local set, the keys are typed at the console instead of the line.
struct PasswordFlow {
    const char* name;
    std::string option;
    bool local;
    std::string keys;  // "Press any key" first
    int result;        // the exit code
    uint16_t access;
    bool exported;
    std::string diagnostics;
};

TEST(SysopPassword, NeverInAnyByteWritten) {
    const std::string right = std::string(PASSWORD) + "\r";
    // The first answer lacks the last character, the second has one too many, and the third is
    // just the first three in lower case. Each is ended by Enter, and the k after it is the key
    // that dismisses the refusal.
    const std::string wrong3 = "Qx7Vw9Pz3\rkQX7VW9PZ3KK\rkqx7\rk";  // near misses, each dismissed
    // Import and export need sysop access, so OUT.TXT appearing shows that the password was
    // accepted. Each k answers the notice that follows the file command.
    const std::string sysop_work = std::string(CTRL_K_I) + "IN.TXT\rk" + CTRL_K_E + "OUT.TXT\rk";
    const std::string option = "-P[" + std::string(PASSWORD) + "]";
    // The cut case gives the password twice plus an M, 21 characters, and types the first 20,
    // which must match. Dropping the dash with substr(1) lets the option sit behind an unknown X,
    // whose diagnostic must not bring the password along. In the last case access stays 1 although
    // the run ends with code 2, because three later wrong answers do not take back an earlier
    // grant.
    const std::vector<PasswordFlow> flows = {
        {"given on the command line, a message saved", option + "S", false,
         "xhello" + std::string(CTRL_K_D), 0, 0, false, ""},
        {"given among unknown letters", "-X" + option.substr(1) + "YS", false,
         "x\x0b"
         "Ay",
         1, 0, false, "Invalid Option : X\n\nInvalid Option : Y\n\n"},
        {"given before a bad P", option + "P", true, "x", 2, 0, false, "Invalid Password Option\n"},
        {"longer than 20 characters, cut", "-P[" + std::string(PASSWORD) + PASSWORD + "M]S", false,
         std::string("x") + CTRL_K_P + PASSWORD + PASSWORD + "\r" + sysop_work + CTRL_K_D, 0, 1,
         true, ""},
        {"three wrong answers", option + "S", false, std::string("x") + CTRL_K_P + wrong3, 2, 0,
         false, ""},
        {"wrong, then right, import, export, saved, on the local keyboard", option, true,
         std::string("x") + CTRL_K_P + "Qx7\rk" + right + sysop_work + CTRL_K_D, 0, 1, true, ""},
        {"right, then asked again and three wrong answers", option + "S", false,
         std::string("x") + CTRL_K_P + right + CTRL_K_P + wrong3, 2, 1, false, ""},
    };
    for (const PasswordFlow& flow : flows) {
        SCOPED_TRACE(flow.name);
        Harness h;
        h.files.files["IN.TXT"] = "imported line\r\n";
        if (flow.local) {
            h.console.type(flow.keys);
        } else {
            h.line.type(flow.keys);
        }
        // The third argument has to agree with the keyboard chosen above: 0 for the local flows,
        // 2400 for those on the line.
        EXPECT_EQ(h.run({flow.option.c_str(), "1", flow.local ? "0" : "2400", "45", "180"}),
                  flow.result);
        EXPECT_EQ(h.session.sysop.sysop_access, flow.access);
        EXPECT_EQ(h.diagnostics.output, flow.diagnostics);
        EXPECT_TRUE(free_of_password("the line", h.line.output));
        EXPECT_TRUE(free_of_password("the local screen", h.console.output));
        EXPECT_TRUE(free_of_password("the diagnostics", h.diagnostics.output));
        // The name is joined to the contents, so a password that ended up in a file name is caught
        // too. The loop covers whatever files exist after the run, the saved message included.
        for (const auto& [name, bytes] : h.files.files)
            EXPECT_TRUE(free_of_password(name, name + bytes));
        EXPECT_EQ(h.files.files.count("OUT.TXT"), flow.exported ? 1u : 0u);
    }
}

// The keys stop short of the one that would dismiss the row-1 text, so the text is still on the
// screen when the test reads it.
struct PercentCase {
    const char* name;
    std::string keys;
    FakeFiles::Faults faults;  // of the file "%s%n%x"
    bool file_exists;
    std::string row_one;  // while the row-1 text waits for its key
};

// Used as a printf format, this name would have %s and %x replaced and %n would store a count
// through an argument. The expected rows hold the same six characters, which shows that the name
// is treated as data on each of these paths.
TEST(PercentSequences, ShownAsTyped) {
    const std::string name = "%s%n%x";
    const std::vector<PercentCase> cases = {
        {"import of a missing file",
         CTRL_K_I + name + "\r",
         {},
         false,
         "Unable to open file, %s%n%x.  Press any key ..."},
        {"import done",
         CTRL_K_I + name + "\r",
         {},
         true,
         "File, %s%n%x, imported successfully.  Press a key ..."},
        {"import read error",
         CTRL_K_I + name + "\r",
         {.fail_read_after = 1},
         true,
         "Error reading disk file, %s%n%x, Truncating.  Press a key ..."},
        {"export done",
         CTRL_K_E + name + "\r",
         {},
         false,
         "File, %s%n%x, Exported successfully.  Press a key ..."},
        {"export not created",
         CTRL_K_E + name + "\r",
         {.fail_open = true},
         false,
         "Cannot create file, %s%n%x.  Press a key ..."},
        {"export write error",
         CTRL_K_E + name + "\r",
         {.fail_write_after = 0},
         false,
         "Error righting file, %s%n%x.  Press a key ..."},
        {"search text being typed",
         "\x11"
         "F" +
             name,
         {},
         false,
         "String to search for : %s%n%x"},
        {"line number out of range",
         "\x11G9" + name + "\r",
         {},
         false,
         "Line 9%s%n%x Not in Range."},
    };
    for (const PercentCase& c : cases) {
        SCOPED_TRACE(c.name);
        Harness r(Start::call().message({"first", "has %s%n%x in it"}));
        // Access is set directly, so the import and export keys lead straight to the file name
        // without a password question.
        r.session.sysop.sysop_access = 1;
        if (c.file_exists) r.files.files[name] = "one\r\n";
        // The faults are stored under the same odd name that is typed, so they apply to that file
        // alone. With fail_read_after at 1, the import gets one byte of "one" before the error.
        r.files.faults[name] = c.faults;
        EXPECT_EQ(r.press(c.keys), -1);  // waiting on row 1
        EXPECT_EQ(r.screen().row(1), c.row_one);
    }
    // The search is now run to its end: the text must be found literally, on the second line
    // (index 1), after the four characters of "has ".
    Harness r(Start::call().message({"first", "has %s%n%x in it"}));
    EXPECT_EQ(r.press("\x11"
                      "F" +
                      name + "\r"),
              KEEP_EDITING);
    EXPECT_EQ(r.ws.editor.current_line, 1);
    EXPECT_EQ(r.ws.editor.current_column, 4);
}

// "ab", the control byte, "z": wherever the text is shown the byte stands
// in as a small square, and it stays in the message as it came.
TEST(ControlBytesFromFiles, NeverReachTheTerminal) {
    // Runs from 01h to 1Fh, so ESC, BEL, backspace and a lone CR in the middle of a line are among
    // the bytes tried.
    for (int b = 0x01; b < 0x20; ++b) {
        if (b == '\n' || b == 0x1A) continue;  // a line end, the end of a text file
        SCOPED_TRACE(b);
        const std::string text = std::string("ab") + static_cast<char>(b) + "z";
        // FEh is the small square of code page 437. The z is not a hex digit, so it ends the
        // escape and stays a character of its own.
        const std::string shown = "ab\xFEz";
        {
            // Quoted: the window, then marked and inserted below "mine".
            Harness window(Start::call().msgtmp(text + "\r\n").message({"mine"}));
            EXPECT_EQ(window.press("\x0bQx"), -1);  // the window waits for its keys
            EXPECT_EQ(window.screen().row(2), shown);
            // A second harness is needed because the first one is left waiting inside the quote
            // window. Here Enter marks the quote and Ctrl-Q inserts it, so the line lands on row
            // 3, below the status row and "mine".
            Harness r(Start::call().msgtmp(text + "\r\n").message({"mine"}));
            EXPECT_EQ(r.press("\x0bQx\r\x11"), KEEP_EDITING);
            EXPECT_EQ(r.screen().row(3), shown);
            EXPECT_EQ(r.texts(), (std::vector<std::string>{"mine", text}));
            // Screen output and stored text are checked separately: the raw four bytes must be
            // absent from what was sent, yet present in the message and in the saved file.
            EXPECT_EQ(r.output().find(text), std::string::npos);
            EXPECT_EQ(r.press(CTRL_K_D), MESSAGE_SAVED);
            EXPECT_EQ(r.files.files["MSGTMP"], "mine\r\n" + text + "\r\n");
        }
        {
            // Import reaches the message by another route than quoting, so the same substitution
            // is checked again there.
            Harness r(Start::call().message({"mine"}).file("IN.TXT", text + "\r\n"));
            r.session.sysop.sysop_access = 1;
            EXPECT_EQ(r.press(std::string(CTRL_K_I) + "IN.TXT\rk"), KEEP_EDITING);
            EXPECT_EQ(r.screen().row(3), shown);
            EXPECT_EQ(r.texts(), (std::vector<std::string>{"mine", text}));
            EXPECT_EQ(r.output().find(text), std::string::npos);
        }
    }
}

}  // namespace
}  // namespace vorlan::test
