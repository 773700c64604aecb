// VORLAN_PORT<n> values, and the order in which line options' stages run.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "bytes/line_place.hpp"
#include "bytes/stage_chain.hpp"
#include "linux/line_stages.hpp"

namespace vorlan::bytes {
namespace {

TEST(LinePlace, Values) {
    struct Case {
        const char* value;
        bool valid;
        LinePlace::Kind kind;
        int fd;
        const char* path;
        std::vector<std::string> options;
    };
    using K = LinePlace::Kind;
    // The place is what stands before the first comma, so ",telnet" has an empty place and means
    // stdio, as an unset or empty value does. Option names come out in lower case, empty ones are
    // skipped and repeats dropped: "lean,,lean" gives one "lean". 12345678901 is refused because
    // it does not fit a 32-bit int.
    const Case cases[] = {
        {nullptr, true, K::stdio, -1, "", {}},
        {"", true, K::stdio, -1, "", {}},
        {"stdio", true, K::stdio, -1, "", {}},
        {"fd:3", true, K::descriptor, 3, "", {}},
        {"fd:0", true, K::descriptor, 0, "", {}},
        {"/dev/ttyS0", true, K::device, -1, "/dev/ttyS0", {}},
        {"fd:3,telnet,utf8", true, K::descriptor, 3, "", {"telnet", "utf8"}},
        {"stdio,VT", true, K::stdio, -1, "", {"vt"}},
        {"/dev/pts/4,lean,,lean", true, K::device, -1, "/dev/pts/4", {"lean"}},
        {",telnet", true, K::stdio, -1, "", {"telnet"}},
        {"fd:", false, K::descriptor, -1, "", {}},
        {"fd:x", false, K::descriptor, -1, "", {}},
        {"fd:-1", false, K::descriptor, -1, "", {}},
        {"fd:12345678901", false, K::descriptor, -1, "", {}},
    };
    for (const Case& c : cases) {
        // A std::string must not be built from a null pointer, so the unset case gets a printable
        // name; the parser still receives the null itself.
        const std::string what = c.value == nullptr ? "(unset)" : c.value;
        LinePlace place;
        ASSERT_EQ(parse_line_place(c.value, place), c.valid) << what;
        // For a refused value only the refusal is checked; the other columns of those rows are
        // never compared.
        if (!c.valid) continue;
        EXPECT_EQ(place.kind, c.kind) << what;
        EXPECT_EQ(place.fd, c.fd) << what;
        EXPECT_EQ(place.path, c.path) << what;
        EXPECT_EQ(place.options, c.options) << what;
    }
}

// A stage that marks what passes it: "[name>...]" on the way out,
// "(name<...)" on the way in; it answers "!name" to every input and, when
// asked to, holds a trailing "~" until released.
class MarkingStage : public LineStage {
  public:
    // The log is held by reference and shared by the stages of one chain, so it shows the order of
    // calls across them; it must outlive them.
    MarkingStage(std::string name, std::vector<std::string>& log)
        : name_(std::move(name)), log_(log) {}
    void start(std::string& out) override { out += "<start " + name_ + ">"; }
    void send(std::string_view bytes, std::string& out) override {
        log_.push_back(name_ + " send");
        out += "[" + name_ + ">" + std::string(bytes) + "]";
    }
    void flush(std::string& out) override { out += "<flush " + name_ + ">"; }
    void receive(std::string_view bytes, std::string& keys, std::string& answer) override {
        std::string in(bytes);
        // back() on an empty string is undefined, hence the test for empty first. One "~" at most
        // is taken: "a~" passes on "a" and leaves the stage holding.
        if (!in.empty() && in.back() == '~') {
            held_ = true;
            in.pop_back();
        }
        keys += "(" + name_ + "<" + in + ")";
        answer += "!" + name_;
    }
    bool holding() const override { return held_; }
    void release(std::string& keys) override {
        held_ = false;
        // Released without marks, so the next stage sees a plain trailing "~" and holds it in
        // turn.
        keys += "~";
    }

  private:
    std::string name_;
    std::vector<std::string>& log_;
    bool held_ = false;
};

struct Pipeline {
    explicit Pipeline(const std::vector<std::string>& options) {
        built = chain.build(options, [this](std::string_view name) -> std::unique_ptr<LineStage> {
            if (name == "bogus") return nullptr;
            return std::make_unique<MarkingStage>(std::string(name), log);
        });
    }
    // Declared before the chain so that it is destroyed after it: the stages in the chain refer to
    // this log.
    std::vector<std::string> log;
    StageChain chain;
    bool built = false;
};

TEST(StageChain, WithoutOptionsBytesPassUnchanged) {
    Pipeline p({});
    ASSERT_TRUE(p.built);
    EXPECT_TRUE(p.chain.empty());
    std::string all;
    // The counter is an int because a char could not reach 256; the loop covers NUL and the bytes
    // above 127 as well.
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
    std::string out, keys, answer;
    p.chain.start(out);
    p.chain.send(all, out);
    p.chain.flush(out);
    EXPECT_EQ(out, all);
    p.chain.receive(all, keys, answer);
    EXPECT_EQ(keys, all);
    EXPECT_EQ(answer, "");
    EXPECT_FALSE(p.chain.holding());
}

TEST(StageChain, OutgoingOrderIsVtLeanUtf8TelnetWhateverTheOptionOrder) {
    Pipeline p({"telnet", "vt", "crlf", "utf8", "lean"});
    ASSERT_TRUE(p.built);
    std::string out;
    p.chain.send("x", out);
    // The innermost mark is the stage that ran first: vt wraps "x", and telnet, nearest the line,
    // wraps everything.
    EXPECT_EQ(out, "[telnet>[utf8>[lean>[vt>x]]]]");
    EXPECT_EQ(p.log, (std::vector<std::string>{"vt send", "lean send", "utf8 send",
                                               "telnet send"}));  // crlf never
}

TEST(StageChain, IncomingOrderIsTelnetCrlfUtf8VtAndAnswersEnterAfterTheirStage) {
    Pipeline p({"vt", "utf8", "crlf", "telnet", "lean"});
    std::string keys, out;
    p.chain.receive("k", keys, out);
    // lean is among the options but leaves no mark here, since it takes no part in input.
    EXPECT_EQ(keys, "(vt<(utf8<(crlf<(telnet<k))))");
    // Each answer enters behind its stage, toward the line: telnet's goes
    // straight to the line, crlf's and utf8's through telnet, vt's through
    // every outgoing stage.
    EXPECT_EQ(out, "!telnet[telnet>!crlf][telnet>!utf8][telnet>[utf8>[lean>!vt]]]");
}

TEST(StageChain, StartAndFlushOutputEntersAfterItsStage) {
    Pipeline p({"telnet", "lean"});
    std::string out;
    p.chain.start(out);
    // The stage farthest from the line starts first, and its output goes through telnet's send
    // before telnet's own start bytes are added.
    EXPECT_EQ(out, "[telnet><start lean>]<start telnet>");
    out.clear();
    p.chain.flush(out);
    EXPECT_EQ(out, "[telnet><flush lean>]<flush telnet>");
}

TEST(StageChain, HeldInputIsReleasedThroughTheLaterStages) {
    Pipeline p({"telnet", "vt"});
    std::string keys, out;
    p.chain.receive("a~", keys, out);
    // vt is given "(telnet<a)", which ends in ")", so at this point telnet alone holds something.
    EXPECT_EQ(keys, "(vt<(telnet<a))");
    EXPECT_TRUE(p.chain.holding());
    keys.clear();
    out.clear();
    // One call empties the whole chain: telnet's "~" reaches vt as input, giving "(vt<)", and vt's
    // own release then adds the last "~".
    p.chain.release(keys, out);
    // telnet lets go of "~", which vt then holds in turn and lets go of too.
    EXPECT_EQ(keys, "(vt<)~");
    EXPECT_FALSE(p.chain.holding());
}

TEST(StageChain, AnUnknownOptionRefusesTheLine) {
    Pipeline p({"telnet", "bogus"});
    EXPECT_FALSE(p.built);
    // A refused build leaves no stage behind, not even telnet, which is valid and listed first.
    EXPECT_TRUE(p.chain.empty());
    Pipeline q({"telnetx"});  // made by the factory, but no stage has that name
    EXPECT_FALSE(q.built);
}

TEST(StageChain, TheRealFactoryKnowsNoOtherNames) {
    // Null is how a factory refuses a name, and build fails on it, as the "bogus" case above
    // relies on.
    EXPECT_EQ(os::make_line_stage("bogus"), nullptr);
    EXPECT_EQ(os::make_line_stage(""), nullptr);
}

}  // namespace
}  // namespace vorlan::bytes
