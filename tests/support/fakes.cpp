/*
 * Serves file opens from strings in a map, so tests can preset a file's bytes and inspect them
 * afterwards. Each open looks up the faults set for that name and hands them to a stream that
 * turns stored CR LF into a newline on reading and back on writing. A plain write changes the map
 * as it goes, while a replacement reaches it only at close.
 */
#include "fakes.hpp"

namespace vorlan::test {

namespace {

class MemoryReader : public seam::TextStream {
  public:
    MemoryReader(std::string bytes, int fail_after)
        : bytes_(std::move(bytes)), fail_after_(fail_after) {}
    int get() override {
        if (error_ || ended_) return -1;
        // The limit counts characters handed out, so a CR LF pair is one: with a limit of 2,
        // "a\r\nb" gives 'a', then newline, then the error. Checked before the end of the data, so
        // a limit equal to the length still fails.
        if (fail_after_ >= 0 && read_ >= static_cast<size_t>(fail_after_)) {
            error_ = true;
            return -1;
        }
        if (pos_ >= bytes_.size()) return -1;
        int c = static_cast<unsigned char>(bytes_[pos_++]);
        ++read_;
        if (c == 0x0D && pos_ < bytes_.size() && bytes_[pos_] == '\n') {
            ++pos_;
            c = '\n';
        }
        // Ctrl-Z ends the text for good, even with bytes after it, and is not an error.
        if (c == 0x1A) {
            ended_ = true;
            return -1;
        }
        return c;
    }
    bool put(uint8_t) override { return false; }
    bool error() const override { return error_; }
    bool close() override { return true; }

  private:
    std::string bytes_;
    size_t pos_ = 0;
    size_t read_ = 0;
    int fail_after_;
    bool error_ = false;
    bool ended_ = false;
};

class MemoryWriter : public seam::TextStream {
  public:
    MemoryWriter(std::string& target, FakeFiles::Faults faults)
        : target_(target), faults_(faults) {}
    int get() override { return -1; }
    bool put(uint8_t byte) override {
        // Counts put calls, not stored bytes: a limit of 2 takes 'a' and a newline, stored as
        // three bytes, and refuses the next.
        if (faults_.fail_write_after >= 0 && written_ >= faults_.fail_write_after) {
            error_ = true;
            return false;
        }
        ++written_;
        if (byte == '\n') target_.push_back('\r');
        target_.push_back(static_cast<char>(byte));
        return true;
    }
    bool error() const override { return error_; }
    bool close() override { return !faults_.fail_close; }

  private:
    std::string& target_;
    FakeFiles::Faults faults_;
    int written_ = 0;
    bool error_ = false;
};

// Written aside and put in place of the file only by a close without a
// fault, as the Linux file system replaces a file.
class MemoryReplacer : public seam::TextStream {
  public:
    MemoryReplacer(std::map<std::string, std::string>& files, std::string name,
                   FakeFiles::Faults faults)
        : files_(files),
          name_(std::move(name)),
          writer_(aside_, faults),
          fail_close_(faults.fail_close) {}
    int get() override { return -1; }
    bool put(uint8_t byte) override { return writer_.put(byte); }
    bool error() const override { return writer_.error(); }
    bool close() override {
        // After a refused write or a close fault the map is untouched, so a new name gets no
        // entry.
        if (fail_close_ || writer_.error()) return false;
        files_[name_] = aside_;
        return true;
    }

  private:
    std::map<std::string, std::string>& files_;
    std::string name_;
    std::string aside_;
    MemoryWriter writer_;
    bool fail_close_;
};

}  // namespace

std::unique_ptr<seam::TextStream> FakeFiles::open_replace(const std::string& name) {
    ++opens;
    if (faults[name].fail_open) return nullptr;
    return std::make_unique<MemoryReplacer>(files, name, faults[name]);
}

std::unique_ptr<seam::TextStream> FakeFiles::open_read(const std::string& name) {
    ++opens;
    auto f = files.find(name);
    if (f == files.end() || faults[name].fail_open) return nullptr;
    // The reader gets its own copy, so later changes to the file don't reach it.
    return std::make_unique<MemoryReader>(f->second, faults[name].fail_read_after);
}

std::unique_ptr<seam::TextStream> FakeFiles::open_write(const std::string& name) {
    ++opens;
    if (faults[name].fail_open) return nullptr;
    std::string& target = files[name];
    // The old text is gone from here on, even if no byte is ever written.
    target.clear();
    return std::make_unique<MemoryWriter>(target, faults[name]);
}

}  // namespace vorlan::test
