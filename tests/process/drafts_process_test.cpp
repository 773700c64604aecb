// Drafts kept by the built program: a call lost by a hang-up signal or a
// dropped line leaves the caller's text in a private store, the next call
// of the same caller offers it back, and a host that keeps drafts itself
// gets them in MSGTMP, whose leftovers of a killed write go at the next
// start. The settings the program reads say what they refuse.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "child.hpp"

namespace vorlan::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* PROMPT = "Press any key ...";
constexpr const char* STATUS = "Insert : On";
constexpr const char* ABANDON = "Are you sure you want to abort this Message? [y/N] ";
constexpr const char* QUESTION = "Your last message was not saved.  Take it back? [y/N] ";

// A directory of the test's, holding the store.
struct Scratch : launch::ScratchDir {
    std::string store() const { return *this / "store"; }
    std::vector<fs::path> drafts() const {
        std::vector<fs::path> found;
        std::error_code none;
        for (const auto& entry : fs::directory_iterator(store(), none)) found.push_back(entry);
        return found;
    }
};

using launch::read_file;

ChildSpec call_of(const std::string& caller, const std::string& drafts) {
    ChildSpec setup;
    setup.args = {"1", "2400", "10", "300"};
    setup.env = {{"VORLAN_DRAFTS", drafts}, {"VORLAN_CALLER", caller}};
    return setup;
}

// Past "Press any key" to what the call shows next.
bool past_prompt(Child& child, const char* then) {
    if (!child.wait_for(PROMPT)) return false;
    child.type("x");
    return child.wait_for(then);
}

// Types, waits for the echo of the last bytes, then loses the call.
enum class Loss { hang_up, terminated, line_dropped };
void type_and_lose(Child& child, const std::string& text, Loss loss) {
    ASSERT_TRUE(past_prompt(child, STATUS));
    // The abandon question shows once every key before it is handled; the
    // call is lost while it asks.
    child.type(text + "\x0b" + "A");
    ASSERT_TRUE(child.wait_for(ABANDON));
    switch (loss) {
        case Loss::hang_up:
            child.signal(SIGHUP);
            break;
        case Loss::terminated:
            child.signal(SIGTERM);
            break;
        case Loss::line_dropped:
            child.terminal().close_master();
            ::close(child.terminal().slave);
            child.terminal().slave = -1;
            break;
    }
    EXPECT_EQ(child.wait_exit(), 2);
    EXPECT_EQ(child.errors(), "");
}

TEST(DraftsProcess, LostCallTakenBackAtTheNextCall) {
    const struct {
        const char* name;
        Loss loss;
    } cases[] = {{"SIGHUP", Loss::hang_up},
                 {"SIGTERM", Loss::terminated},
                 {"the line dropped", Loss::line_dropped}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scratch scratch;
        {
            Child first(call_of("Ann Smith", scratch.store()));
            type_and_lose(first, "Dear sysop,\rthe first call", c.loss);
        }
        const std::vector<fs::path> kept = scratch.drafts();
        ASSERT_EQ(kept.size(), 1u);
        struct stat st {};
        ASSERT_EQ(::stat(scratch.store().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        ASSERT_EQ(::stat(kept[0].c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        EXPECT_EQ(read_file(kept[0]),
                  "VORLAN draft 2\nAnn Smith\nDear sysop,\r\nthe first call\r\n");

        Child next(call_of("Ann Smith", scratch.store()));
        ASSERT_TRUE(past_prompt(next, QUESTION));
        next.type(
            "y and the next.\x0b"
            "D");
        EXPECT_EQ(next.wait_exit(), 0);
        EXPECT_EQ(read_file(next.dir() + "/MSGTMP"),
                  "Dear sysop,\r\nthe first call and the next.\r\n");
        EXPECT_TRUE(scratch.drafts().empty());  // the save took it out
    }
}

TEST(DraftsProcess, RefusedOrAnotherCallersDraftIsNotTaken) {
    Scratch scratch;
    {
        Child first(call_of("Ann", scratch.store()));
        type_and_lose(first, "kept for Ann", Loss::hang_up);
    }
    ASSERT_EQ(scratch.drafts().size(), 1u);
    {
        // Another caller starts with an empty message and is not asked.
        Child other(call_of("Bob", scratch.store()));
        ASSERT_TRUE(past_prompt(other, STATUS));
        other.type(
            "mine\x0b"
            "D");
        EXPECT_EQ(other.wait_exit(), 0);
        EXPECT_EQ(other.output().find(QUESTION), std::string::npos);
        EXPECT_EQ(read_file(other.dir() + "/MSGTMP"), "mine\r\n");
    }
    ASSERT_EQ(scratch.drafts().size(), 1u);
    Child again(call_of("Ann", scratch.store()));
    ASSERT_TRUE(past_prompt(again, QUESTION));
    again.type("n");
    ASSERT_TRUE(again.wait_until([&] { return scratch.drafts().empty(); }));
    again.type(
        "\x0b"
        "ay");
    EXPECT_EQ(again.wait_exit(), 1);
}

TEST(DraftsProcess, ADraftThatCannotBeKeptIsSaidAndTheNextCallTriesAgain) {
    Scratch scratch;
    {
        // No file may grow past 0 blocks: the draft cannot be written.
        ChildSpec setup = call_of("Ann", scratch.store());
        setup.command = {"/bin/sh", "-c", "ulimit -f 0 && exec \"$0\" \"$@\"", VORLAN_BINARY};
        Child first(setup);
        ASSERT_TRUE(past_prompt(first, STATUS));
        first.type(
            "lost\x0b"
            "A");
        ASSERT_TRUE(first.wait_for(ABANDON));
        first.signal(SIGHUP);
        EXPECT_EQ(first.wait_exit(), 2);
        EXPECT_EQ(first.errors(),
                  "vorlan: a draft could not be kept in " + scratch.store() + ": File too large\n");
    }
    EXPECT_TRUE(scratch.drafts().empty());
    {
        Child again(call_of("Ann", scratch.store()));
        type_and_lose(again, "kept", Loss::hang_up);
    }
    ASSERT_EQ(scratch.drafts().size(), 1u);
    EXPECT_NE(read_file(scratch.drafts()[0]).find("kept\r\n"), std::string::npos);
}

TEST(DraftsProcess, HostsOwnDraftIsMsgtmp) {
    // As under Synchronet: the exchange file holds the reply's original;
    // after a hang-up it holds what the caller typed, and with nothing
    // typed VORLAN_ABORT=remove takes the original away.
    for (const bool typed : {true, false}) {
        SCOPED_TRACE(typed ? "typed" : "nothing typed");
        ChildSpec setup = call_of("", "msgtmp");
        setup.env.emplace_back("VORLAN_ABORT", "remove");
        setup.files = {{"MSGTMP", " > the original\r\n"}};
        Child child(setup);
        if (typed) {
            type_and_lose(child, "my answer", Loss::hang_up);
            EXPECT_EQ(read_file(child.dir() + "/MSGTMP"), "my answer\r\n");
        } else {
            ASSERT_TRUE(past_prompt(child, STATUS));
            child.signal(SIGHUP);
            EXPECT_EQ(child.wait_exit(), 2);
            EXPECT_EQ(read_file(child.dir() + "/MSGTMP"), "<none>");
        }
    }
}

TEST(DraftsProcess, WhatAKilledWriteOfMsgtmpLeftGoesAtTheNextStart) {
    // The exchange file in a directory of its own: what a write into it
    // killed before its rename left there, a minute old or more, goes; a
    // write of this second, perhaps another editor's, stays.
    Scratch scratch;
    scratch.make_dir("node");
    const std::string dead = scratch / "node/MSGTMP.vorlan-k1LLed";
    const std::string live = scratch / "node/MSGTMP.vorlan-wr1t1n";
    scratch.write("node/MSGTMP.vorlan-k1LLed", "half a mess");
    scratch.write("node/MSGTMP.vorlan-wr1t1n", "being written");
    struct timespec old[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 3600, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, dead.c_str(), old, 0), 0);
    ChildSpec setup;
    setup.args = {"1", "2400", "10", "300"};
    setup.env = {{"VORLAN_MSGTMP", scratch / "node/MSGTMP"}};
    Child child(setup);
    ASSERT_TRUE(child.wait_for(PROMPT));
    EXPECT_FALSE(scratch.exists("node/MSGTMP.vorlan-k1LLed"));
    EXPECT_TRUE(scratch.exists("node/MSGTMP.vorlan-wr1t1n"));
    child.type(
        "x\x0b"
        "ay");
    EXPECT_EQ(child.wait_exit(), 1);
}

TEST(DraftsProcess, SettingsOutOfRangeAreLeftOutAndSaidSo) {
    const struct {
        const char* name;
        const char* value;
        const char* said;  // nullptr: taken without a word
    } cases[] = {
        {"VORLAN_WARN", "0", nullptr},
        {"VORLAN_WARN", "soon", "vorlan: VORLAN_WARN is not a whole number from 0; it is left out"},
        {"VORLAN_DRAFT_DAYS", "0",
         "vorlan: VORLAN_DRAFT_DAYS is not a whole number from 1 to 3650; it is left out"},
        {"VORLAN_DRAFT_DAYS", "3650", nullptr},
        {"VORLAN_DRAFT_DAYS", "49000",
         "vorlan: VORLAN_DRAFT_DAYS is not a whole number from 1 to 3650; it is left out"},
        {"VORLAN_ROWS", "24x",
         "vorlan: VORLAN_ROWS is not a whole number from 16 to 200; it is left out"},
        {"VORLAN_CHARSET", "latin1",
         "vorlan: VORLAN_CHARSET is not utf-8, cp437, us-ascii or auto; it is left out"},
        {"VORLAN_CHARSET", "US-ASCII", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "=" + c.value);
        ChildSpec setup;
        setup.args = {"1", "2400", "10", "300"};
        setup.env = {{c.name, c.value}};
        Child child(setup);
        ASSERT_TRUE(child.wait_for(PROMPT));
        child.type(
            "x\x0b"
            "ay");
        EXPECT_EQ(child.wait_exit(), 1);
        if (c.said != nullptr) {
            EXPECT_NE(child.errors().find(c.said), std::string::npos) << child.errors();
        } else {
            EXPECT_EQ(child.errors(), "");
        }
    }
}

}  // namespace
}  // namespace vorlan::test
