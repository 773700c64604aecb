// MSGTMP's pieces and its written form. Bytes go to the stream one at a
// time, so that a write ends at the first byte refused and the save can tell
// that it failed; the stream, not this file, puts a LF on disk as CR LF.
#include "message/msgtmp.hpp"

namespace vorlan {

namespace {

// Writes bytes until one is refused. false at the first refused byte.
bool write_bytes(seam::TextStream& stream, const uint8_t* bytes, int count) {
    for (int i = 0; i < count; ++i) {
        if (!stream.put(bytes[i])) return false;
    }
    return true;
}

}  // namespace

int read_piece(seam::TextStream& stream, char* buffer, int max_chars) {
    int count = 0;
    while (count < max_chars) {
        const int c = stream.get();
        if (c < 0) break;  // end of file, a 1Ah, or a read error
        buffer[count++] = static_cast<char>(c);
        if (c == '\n') break;
    }
    buffer[count] = '\0';
    return count;
}

bool write_message(seam::TextStream& stream, const LineTable& table) {
    for (int16_t i = 0; i < table.line_count; ++i) {
        const MessageLine& line = *table.lines[i];
        const auto* text = reinterpret_cast<const uint8_t*>(line.text);
        if (!write_bytes(stream, text, line.length) || stream.error()) return false;
        const bool ended = line.soft_break != 0 ? write_bytes(stream, SOFT_END, sizeof SOFT_END)
                                                : write_bytes(stream, HARD_END, sizeof HARD_END);
        if (!ended) return false;
    }
    return true;
}

}  // namespace vorlan
