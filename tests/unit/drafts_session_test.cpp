// Drafts and limit warnings through the whole program on the fakes: what
// each way a call ends keeps, the draft offered back at the next call, the
// exchange file as the host's draft, and the warnings before an allowance
// runs out.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "harness.hpp"
#include "message/draft.hpp"

namespace vorlan::test {
namespace {

using Drafts = seam::Settings::Drafts;

const std::vector<std::string> CALL = {"1", "2400", "45", "180"};
const char* const QUESTION = "Your last message was not saved.  Take it back? [y/N] ";
const char* const UNREADABLE = "A kept draft of yours could not be read.  Press a key ...";
const char* const DAMAGED = "Your draft was damaged: only part of it came back.  Press a key ...";

// An empty caller is a valid argument: it gives the store setting without a name to keep a draft
// under.
seam::Settings store_for(std::string caller) {
    seam::Settings s;
    s.drafts = Drafts::store;
    s.caller = std::move(caller);
    return s;
}

seam::Settings exchange_file() {
    seam::Settings s;
    s.drafts = Drafts::exchange_file;
    return s;
}

// A paragraph typed past the wrap column, so that the message holds a soft
// end, then a hard end and a short line.
const std::string TYPED =
    "The first paragraph runs on past the wrap column, so the editor wraps it there "
    "for me.\rSecond.";

// What a save of the same keys writes into MSGTMP.
std::string saved_form(const std::string& typed) {
    // The x is the key the start-up takes; Ctrl-K D then saves. "D" stands apart from "\x0b"
    // because D is a hex digit and would otherwise be read as part of the escape.
    Harness h(Start().keys("x" + typed + "\x0b" + "D"));
    EXPECT_EQ(h.run(CALL), 0);
    // Drafts are compared with what a real save writes, so a change in the saved format moves both
    // sides together. Only the header and a few short bodies are spelled out in the tests.
    return h.files.files["MSGTMP"];
}

TEST(DraftEndings, WhatEachEndingKeeps) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string keys;  // after the start-up's key
        std::function<void(Harness&)> set_up;
        int code;
        bool kept;
    };
    const std::string wrong_passwords = "\x0bPa\rkb\rkc\rk";
    const Case cases[] = {
        {"the carrier lost", CALL, TYPED, [](Harness& h) { h.line.has_carrier = false; }, 2, true},
        {"180 s without a key", CALL, TYPED, [](Harness& h) { h.waiter.run_out_the_clock = true; },
         2, true},
        {"the call's minute used up",
         {"1", "2400", "1", "180"},
         TYPED,
         [](Harness& h) { h.waiter.run_out_the_clock = true; },
         2,
         true},
        {"the sysop's Alt-K", CALL, TYPED, [](Harness& h) { h.console.keys.push_back(0x25 << 8); },
         2, true},
        {"three wrong sysop passwords",
         {"-P[pw]", "1", "2400", "45", "180"},
         TYPED + wrong_passwords,
         nullptr,
         2,
         false},
        {"nothing typed, the carrier lost", CALL, "",
         [](Harness& h) { h.line.has_carrier = false; }, 2, false},
        {"only blanks typed, the carrier lost", CALL, "   \r  ",
         [](Harness& h) { h.line.has_carrier = false; }, 2, false},
        {"saved", CALL, TYPED + "\x0b" + "D", nullptr, 0, false},
        {"abandoned", CALL, TYPED + "\x0b" + "Ay", nullptr, 1, false},
    };
    // The saved form, a LF behind its soft end.
    std::string expected = "VORLAN draft 2\nAnn\n" + saved_form(TYPED);
    expected.insert(expected.find(" \x8D") + 2, "\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h(Start().keys("x" + c.keys).with(store_for("Ann")));
        if (c.set_up) c.set_up(h);
        EXPECT_EQ(h.run(c.args), c.code);
        if (c.kept) {
            ASSERT_EQ(h.drafts.drafts.count("Ann"), 1u);
            EXPECT_EQ(h.drafts.drafts["Ann"], expected);
        } else {
            EXPECT_TRUE(h.drafts.drafts.empty());
        }
    }
}

TEST(DraftEndings, DraftIsTheSavedFormUnderItsHeader) {
    Harness h(Start()
                  .keys("x"
                        "Hello\rthere")
                  .with(store_for("Ann")));
    h.line.has_carrier = false;
    EXPECT_EQ(h.run(CALL), 2);
    EXPECT_EQ(h.drafts.drafts["Ann"], "VORLAN draft 2\nAnn\nHello\r\nthere\r\n");
    // The typed paragraph of the other tests holds a soft end.
    EXPECT_NE(saved_form(TYPED).find(" \x8D"), std::string::npos);
}

TEST(DraftEndings, NoCallerOrNoSettingKeepsNothing) {
    seam::Settings unnamed = store_for("");
    // Two ways to have no place for a draft: the store without a caller's name, and default
    // settings. Neither may fall back on the exchange file, hence the check of the exit's flag.
    for (const seam::Settings& s : {unnamed, seam::Settings{}}) {
        Harness h(Start().keys("x" + TYPED).with(s));
        h.line.has_carrier = false;
        EXPECT_EQ(h.run(CALL), 2);
        EXPECT_TRUE(h.drafts.drafts.empty());
        EXPECT_FALSE(h.exit.kept_exchange_file);
    }
}

// The next call of Ann's, with this draft in the store: one string of keys
// typed at each key wait, the first once start-up has asked (or told) what
// it does with the draft; `ahead` typed before, behind the start-up's key.
struct Offer {
    Harness h;
    std::vector<std::string> at_waits;
    size_t typed = 0;
    Offer(const std::string& stored, std::vector<std::string> keys, const std::string& ahead = "")
        : h(Start().keys("x" + ahead).with(store_for("Ann"))), at_waits(std::move(keys)) {
        h.drafts.drafts["Ann"] = stored;
        h.waiter.before_wait = [this] {
            if (typed < at_waits.size()) h.line.type(at_waits[typed++]);
        };
    }
};

// Makes a real draft by losing the carrier in a call of its own. The header carries the given
// name, which lets a test file Bob's draft under Ann.
std::string draft_of(const std::string& typed, const std::string& caller) {
    Harness h(Start().keys("x" + typed).with(store_for(caller)));
    h.line.has_carrier = false;
    EXPECT_EQ(h.run(CALL), 2);
    return h.drafts.drafts[caller];
}

TEST(DraftOffer, TakenBackTheMessageGoesOnWhereItStopped) {
    const std::string stored = draft_of(TYPED, "Ann");
    Offer next(stored, {});
    std::string asked;
    // The question waits for its answer: row 1 asks it then.
    next.h.waiter.before_wait = [&] {
        asked = next.h.screen().row(1);
        next.h.line.type(
            "y and more.\x0b"
            "D");
    };
    EXPECT_EQ(next.h.run(CALL), 0);
    EXPECT_EQ(asked + " ", QUESTION);  // the row's trailing blank is not read back
    EXPECT_EQ(next.h.files.files["MSGTMP"], saved_form(TYPED + " and more."));
    EXPECT_TRUE(next.h.drafts.drafts.empty());  // the save removed it
}

TEST(DraftOffer, TakenBackTheWindowShowsItsEnd) {
    // Thirty lines: the window scrolls to the last one, the cursor after it.
    std::string typed;
    for (int i = 0; i < 30; ++i) typed += "line " + std::to_string(i) + "\r";
    typed += "last";
    Offer next(draft_of(typed, "Ann"), {"y"});
    EXPECT_EQ(next.h.start(CALL), KEEP_EDITING);
    Screen& screen = next.h.screen();
    EXPECT_EQ(screen.row(1), "Insert : On");
    EXPECT_EQ(screen.row(25), "last");
    EXPECT_EQ(screen.row(24), "line 29");
    EXPECT_EQ(screen.cursor_row(), 25);
    EXPECT_EQ(screen.cursor_column(), 5);
    EXPECT_EQ(next.h.ws.line_count(), 31);
}

TEST(DraftOffer, UndoGoesBackToTheDraftNotPastIt) {
    // With the extended keys, undo stops at the message taken back: the
    // draft is where the caller's editing of this call begins.
    seam::Settings s = store_for("Ann");
    s.keys = seam::Settings::Keys::extended;
    Harness h(Start().keys("x").with(s));
    h.drafts.drafts["Ann"] = draft_of(TYPED, "Ann");
    h.waiter.before_wait = [&] {
        h.line.type(
            "y!\x15\x15\x0b"
            "D");
    };
    EXPECT_EQ(h.run(CALL), 0);
    EXPECT_EQ(h.files.files["MSGTMP"], saved_form(TYPED));
}

TEST(DraftOffer, AnswersAndDraftsNotOffered) {
    const std::string stored = draft_of(TYPED, "Ann");
    struct Case {
        const char* name;
        std::string keys;
        std::string stored;
        bool asked;
        bool error_shown;
        bool left_in_store;
    };
    const Case cases[] = {
        {"no", "n", stored, true, false, false},
        {"another caller's draft (a digest's collision)", "", draft_of(TYPED, "Bob"), false, false,
         true},
        // Nothing of it can be read: it stays as it is.
        {"not a draft", "k", "garbage\r\n", false, true, true},
        {"too big for a draft", "k", std::string(seam::DraftStore::MAX_BYTES + 1, 'x'), false, true,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Offer next(c.stored, {c.keys});
        EXPECT_EQ(next.h.start(CALL), KEEP_EDITING);
        const std::string out = next.h.output();
        EXPECT_EQ(out.find(QUESTION) != std::string::npos, c.asked);
        EXPECT_EQ(out.find(UNREADABLE) != std::string::npos, c.error_shown);
        EXPECT_EQ(next.h.drafts.drafts.count("Ann") == 1, c.left_in_store);
        EXPECT_EQ(next.h.texts(), std::vector<std::string>{""});
        EXPECT_EQ(next.h.screen().row(1), "Insert : On");
    }
}

TEST(DraftOffer, OnlyAKeyPressedOnceAskedAnswersAndOnlyNRemoves) {
    const std::string stored = draft_of(TYPED, "Ann");
    const struct {
        const char* name;
        std::string ahead;  // typed before the question showed
        std::string answer;
        bool taken;
        bool kept;  // in the store after this call's save
    } cases[] = {
        {"typed ahead, then y", "yes, typed", "y", true, false},
        {"y typed ahead, then n", "y", "n", false, false},
        {"a NUL and y typed ahead, then n", std::string("\0y", 2), "n", false, false},
        {"Y", "", "Y", true, false},
        {"N", "", "N", false, false},
        {"Enter", "", "\r", false, true},
        {"another key", "", "q", false, true},
        {"Esc", "", "\x1b", false, true},
        {"an arrow: one key, nothing of it typed", "", "\x1b[A", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Offer next(stored,
                   {c.answer,
                    "mine\x0b"
                    "D"},
                   c.ahead);
        std::string asked;
        const auto type = next.h.waiter.before_wait;
        next.h.waiter.before_wait = [&] {
            if (next.typed == 0) asked = next.h.screen().row(1) + " ";
            type();
        };
        EXPECT_EQ(next.h.run(CALL), 0);
        EXPECT_EQ(asked, QUESTION);
        EXPECT_EQ(next.h.files.files["MSGTMP"], c.taken ? saved_form(TYPED + "mine") : "mine\r\n");
        EXPECT_EQ(next.h.drafts.drafts.count("Ann"), c.kept ? 1u : 0u);
    }
}

TEST(DraftOffer, DamagedDraftComesBackAsFarAsItGoesAndStays) {
    const std::string head = "VORLAN draft 1\nAnn\n";
    std::string too_many = head;
    for (int i = 0; i <= MAX_LINES; ++i) too_many += "line " + std::to_string(i) + "\r\n";
    std::vector<std::string> first_374;
    for (int i = 0; i < MAX_LINES; ++i) first_374.push_back("line " + std::to_string(i));
    const struct {
        const char* name;
        std::string stored;
        std::vector<std::string> back;
    } cases[] = {
        {"cut short", head + "first\r\nsecond\r\nthi", {"first", "second", "thi"}},
        {"a NUL",
         head + "first\r\nsec" + std::string(1, '\0') + "ond\r\nthird\r\n",
         {"first", "sec"}},
        {"a line of 80",
         head + "first\r\n" + std::string(80, 'w') + "\r\n",
         {"first", std::string(79, 'w')}},
        {"375 lines", too_many, first_374},
        {"more bytes than a draft has",
         head + "first\r\n" + std::string(seam::DraftStore::MAX_BYTES, 'w'),
         {"first", std::string(79, 'w')}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Offer next(c.stored, {"y", "k"});
        EXPECT_EQ(next.h.start(CALL), KEEP_EDITING);
        EXPECT_NE(next.h.output().find(QUESTION), std::string::npos);
        EXPECT_NE(next.h.output().find(DAMAGED), std::string::npos);
        EXPECT_EQ(next.h.texts(), c.back);
        EXPECT_EQ(next.h.screen().row(1), "Insert : On");
        EXPECT_EQ(next.h.drafts.drafts["Ann"], c.stored);  // kept as it was
    }
}

TEST(DraftOffer, LostAgainAtTheQuestionTheDraftStays) {
    const std::string stored = draft_of(TYPED, "Ann");
    Offer next(stored, {});
    next.h.waiter.run_out_the_clock = true;
    next.h.waiter.before_wait = [&] { next.h.line.has_carrier = false; };
    EXPECT_EQ(next.h.run(CALL), 2);
    EXPECT_EQ(next.h.drafts.drafts["Ann"], stored);
}

TEST(DraftOffer, TakenBackAndLostAgainTheDraftHoldsBoth) {
    Offer next(draft_of("first", "Ann"), {"y more"});
    next.h.waiter.run_out_the_clock = true;
    next.h.waiter.before_wait = [&] {
        if (next.typed == 1) next.h.line.has_carrier = false;
        if (next.typed == 0) next.h.line.type(next.at_waits[next.typed++]);
    };
    EXPECT_EQ(next.h.run(CALL), 2);
    EXPECT_EQ(next.h.drafts.drafts["Ann"], "VORLAN draft 2\nAnn\nfirst more\r\n");
}

TEST(ExchangeFileDraft, LostCallWritesTheSavedFormIntoMsgtmp) {
    Harness h(Start().keys("x" + TYPED).with(exchange_file()).msgtmp("the original\r\n"));
    h.line.has_carrier = false;
    EXPECT_EQ(h.run(CALL), 2);
    // The flag tells that the exchange file now holds a draft; the text being answered has been
    // replaced in it, and the store stays unused.
    EXPECT_TRUE(h.exit.kept_exchange_file);
    EXPECT_EQ(h.files.files["MSGTMP"], saved_form(TYPED));
    EXPECT_TRUE(h.drafts.drafts.empty());
}

TEST(ExchangeFileDraft, NothingTypedLeavesTheFileToTheExit) {
    // The original being answered is no draft of the caller's: the exit
    // removes it as after an abandon, when the host asks for that.
    Harness h(Start().keys("x").with(exchange_file()).msgtmp("the original\r\n"));
    h.line.has_carrier = false;
    EXPECT_EQ(h.run(CALL), 2);
    EXPECT_FALSE(h.exit.kept_exchange_file);
    EXPECT_EQ(h.files.files["MSGTMP"], "the original\r\n");
}

TEST(ExchangeFileDraft, QuotedLinesAreTheCallersText) {
    // The quote window (and a key for its notice), the first line marked,
    // Ctrl-Q: it is inserted.
    Harness h(Start().keys("x\x0bQx\r\x11").with(exchange_file()).msgtmp("the original\r\n"));
    h.line.has_carrier = false;
    EXPECT_EQ(h.run(CALL), 2);
    EXPECT_TRUE(h.exit.kept_exchange_file);
    // The quoted line goes in below the message's empty first line, which is why the file starts
    // with \r\n.
    EXPECT_EQ(h.files.files["MSGTMP"], "\r\nthe original\r\n");
}

// Limit warnings: VORLAN_WARN seconds before an allowance runs out.
struct Warned {
    Harness h;
    std::vector<std::pair<int32_t, std::string>> row_one;  // at each key wait
    // The whole call runs inside the constructor, so a test finds the finished record. The
    // initializer of code has been applied by then and does not overwrite the result.
    explicit Warned(int warn, const std::vector<std::string>& args = CALL)
        : h(Start().keys("x").with([&] {
              seam::Settings s = store_for("Ann");
              s.warn_seconds = warn;
              return s;
          }())) {
        h.waiter.run_out_the_clock = true;
        h.waiter.before_wait = [this] { row_one.emplace_back(h.clock.seconds, h.screen().row(1)); };
        code = h.run(args);
    }
    int code = -1;
    // Counts appearances, not waits: a text that stays up over several waits counts once, and
    // again only after another row came between. The rows A, W, W, A, W give 2 for W.
    int shown(const std::string& text) const {
        int n = 0;
        for (size_t i = 0; i < row_one.size(); ++i) {
            if (row_one[i].second == text && (i == 0 || row_one[i - 1].second != text)) ++n;
        }
        return n;
    }
};

const char* const IDLE_60 = "No key for a while: the call ends in 60 seconds.  Press a key ...";
const char* const TIME_60 =
    "Your time is nearly up: 60 seconds left (Ctrl-K D saves).  Press a key ...";

TEST(LimitWarning, InactivityWarnedOnceAMinuteBeforeTheEnd) {
    Warned w(60);
    EXPECT_EQ(w.code, 2);
    // The clock starts at 1000 and the call ends in the first second past the allowance: 1000 +
    // 180 + 1. The warning is due 60 seconds earlier, at 1121.
    EXPECT_EQ(w.h.clock.seconds, 1181);
    EXPECT_EQ(w.shown(IDLE_60), 1);
    // Up from its second on, not before.
    for (const auto& [at, row] : w.row_one) {
        SCOPED_TRACE(at);
        // Tests both directions: a warning before 1121 fails, and so does a wait from 1121 on
        // without it.
        EXPECT_EQ(row == IDLE_60, at >= 1121);
    }
}

TEST(LimitWarning, AKeyTakesItBackActsAndTheWaitStartsAgain) {
    Harness h(Start().keys("x").with([] {
        seam::Settings s;
        s.warn_seconds = 60;
        return s;
    }()));
    h.waiter.run_out_the_clock = true;
    h.line.later.push_back({1130, 'k'});  // takes the warning back, and is typed
    h.line.later.push_back({1150, 'z'});
    std::string warned, row_one_after, row_two_after;  // at the wait after the key
    h.waiter.before_wait = [&] {
        if (h.clock.seconds == 1121) warned = h.screen().row(1);
        if (h.clock.seconds == 1130 && row_one_after.empty()) {
            row_one_after = h.screen().row(1);
            row_two_after = h.screen().row(2);
        }
    };
    EXPECT_EQ(h.run(CALL), 2);
    EXPECT_EQ(warned, IDLE_60);
    EXPECT_EQ(row_one_after, "Insert : On");
    EXPECT_EQ(row_two_after, "k");
    EXPECT_EQ(h.texts(), std::vector<std::string>{"kz"});
    EXPECT_EQ(h.clock.seconds, 1150 + 181);  // the inactivity counted from 'z'
}

// A warning that comes up in any key wait leaves the keys as they were:
// the key that takes it back is the key that wait was waiting for.
TEST(LimitWarning, TheKeyThatTakesItBackIsTheKeyTheWaitWantedWhereverItCameUp) {
    struct Case {
        const char* wait;
        std::string before;  // typed at once: the wait is the one after them
        std::string after;   // typed once the warning shows
        std::vector<std::string> saved;
        bool reply = false;  // MSGTMP holds quotes
    };
    const std::string save =
        "\x0b"
        "D";
    const Case cases[] = {
        {"the main loop", "Hello ", "There" + save, {"Hello There"}},
        {"Ctrl-K's second key", "Hello\x0b", "D", {"Hello"}},
        {"Ctrl-Q's second key", "Hello\x11", "S!" + save, {"!Hello"}},
        {"the rest of a cursor key", "Hello\x1b", "[D!" + save, {"Hell!o"}},
        {"a question",
         "Hello\x0b"
         "A",
         "n!" + save,
         {"Hello!"}},
        {"a field",
         "Hello\x11"
         "F",
         "l\r!" + save,
         {"He!llo"}},
        {"a notice",
         "Hello\x0b"
         "Q",
         " !" + save,
         {"Hello!"}},
        {"a help page", "Hello\x0b?", " !" + save, {"Hello!"}},
        {"the quote window", "\x0bQ ", "\x18\r\x11" + save, {"", "quote 1"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wait);
        Start start = Start().keys("x" + c.before).file("VORLHELP.TXT", "Help.\r\n").with([] {
            seam::Settings s;
            s.warn_seconds = 60;
            return s;
        }());
        if (c.reply) start.msgtmp(numbered_quotes(5));
        Harness h(start);
        h.waiter.run_out_the_clock = true;
        for (const char key : c.after)
            h.line.later.push_back({1130, static_cast<unsigned char>(key)});
        bool warned = false;
        h.waiter.before_wait = [&] {
            const std::string row_one = h.screen().row(1);
            if (h.clock.seconds < 1130) {
                warned = warned || row_one == IDLE_60;
            } else {
                EXPECT_NE(row_one, IDLE_60) << "the warning was not taken back";
            }
        };
        EXPECT_EQ(h.run(CALL), 0);
        EXPECT_TRUE(warned);
        EXPECT_EQ(h.texts(), c.saved);
    }
}

TEST(LimitWarning, TheCallsTimeWarnedOnceAndTheDraftKept) {
    Harness h(Start().keys("x").with([] {
        seam::Settings s = store_for("Ann");
        s.warn_seconds = 60;
        return s;
    }()));
    h.waiter.run_out_the_clock = true;
    for (const Scheduled& key :
         {Scheduled{1100, 'a'}, Scheduled{1200, 'b'}, Scheduled{1250, 'k'}, Scheduled{1270, 'c'}})
        h.line.later.push_back(key);
    int warnings = 0;
    bool up = false;
    h.waiter.before_wait = [&] {
        const bool now_up = h.screen().row(1) == TIME_60;
        if (now_up && !up) {
            ++warnings;
            EXPECT_EQ(h.clock.seconds, 1241);
        }
        up = now_up;
    };
    EXPECT_EQ(h.run({"1", "2400", "5", "180"}), 2);
    EXPECT_EQ(warnings, 1);
    EXPECT_EQ(h.clock.seconds, 1301);
    EXPECT_EQ(h.drafts.drafts["Ann"], "VORLAN draft 2\nAnn\nabkc\r\n");
}

TEST(LimitWarning, NoneWithoutTheSettingOrWhenTheWaitIsShorter) {
    // 0 turns the warnings off; 180 equals the inactivity allowance and 300 exceeds it, so the
    // warning time would be reached at once or before the wait began.
    for (const int warn : {0, 180, 300}) {
        SCOPED_TRACE(warn);
        Warned w(warn);
        EXPECT_EQ(w.code, 2);
        EXPECT_EQ(w.shown(IDLE_60), 0);
        // IDLE_60 names 60 seconds, so a warning with another number would escape the count above.
        // Requiring the status line at each wait catches any text.
        for (const auto& [at, row] : w.row_one) EXPECT_EQ(row, "Insert : On") << at;
    }
}

}  // namespace
}  // namespace vorlan::test
