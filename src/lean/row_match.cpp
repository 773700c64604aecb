// Row keys from the pictures' cells, and the search over every move of
// the rows for the one that gains most.
#include "lean/row_match.hpp"

#include <cassert>

#include "lean/look.hpp"

namespace vorlan::lean {

RowKey row_key(const Picture& p, int r) {
    uint64_t h = 1469598103934665603ull;
    const auto mix = [&h](uint64_t v) { h = (h ^ v) * 1099511628211ull; };
    const auto mix_pen = [&mix](const Pen& pen) {
        const auto u = [](Value v) { return static_cast<uint64_t>(static_cast<uint8_t>(v)); };
        mix(u(pen.fg) | u(pen.bg) << 8 | u(pen.bold) << 16 | u(pen.underline) << 24 |
            u(pen.blink) << 32 | u(pen.reverse) << 40 | u(pen.conceal) << 48 | 1ull << 56);
    };
    int weight = 0;
    const Pen* last = nullptr;  // the pen mixed last: a run of cells in it mixes it once
    const Cell* cells = p.row_cells(r);
    for (int c = 1; c <= p.columns(); ++c) {
        const Cell& x = cells[c - 1];
        if (!x.known) return RowKey{};
        if (!blank(x)) {
            ++weight;
            if (last == nullptr || !(*last == x.pen)) {
                mix_pen(x.pen);
                last = &x.pen;
            }
            mix(x.ch);
        } else if (plain_blank(x)) {
            mix(static_cast<uint64_t>(static_cast<uint8_t>(x.pen.bg)) << 8 | 0x100000000ull);
            last = nullptr;
        } else {
            mix(x.erased ? 0x200000000ull : 0x300000000ull);
            mix_pen(x.pen);
            last = nullptr;
        }
    }
    if (weight == 0) return RowKey{};
    return RowKey{h, weight};
}

std::vector<RowKey> row_keys(const Picture& p) {
    std::vector<RowKey> keys;
    keys.reserve(static_cast<size_t>(p.rows()));
    for (int r = 1; r <= p.rows(); ++r) keys.push_back(row_key(p, r));
    return keys;
}

namespace {

// The keys of both pictures by row number, from 1, and what the rows
// from each row on keep where they are.
class Rows {
  public:
    Rows(std::span<const RowKey> have, std::span<const RowKey> want)
        : last_(static_cast<int>(want.size())),
          have_(have),
          want_(want),
          kept_from_(static_cast<size_t>(last_) + 2, 0) {
        assert(have.size() == want.size());
        for (int r = last_; r >= 1; --r) kept_from_[at(r)] = kept_from_[at(r + 1)] + moved(r, r);
    }

    static size_t at(int r) { return static_cast<size_t>(r); }
    int last() const { return last_; }
    // What the rows from row r on keep where they are.
    int kept_from(int r) const { return kept_from_[at(r)]; }
    // What desired row to gains by showing what the terminal's row from
    // shows: its weight when the two match.
    int moved(int to, int from) const {
        const RowKey& want = want_[at(to) - 1];
        return want.weight > 0 && want.hash == have_[at(from) - 1].hash ? want.weight : 0;
    }

  private:
    int last_;
    std::span<const RowKey> have_;
    std::span<const RowKey> want_;
    std::vector<int> kept_from_;  // by row, from 1, and 0 past the last
};

void consider(RowMove& best, int first, int shift, int gain) {
    if (gain > best.gain) best = RowMove{first, shift, gain};
}

}  // namespace

RowMove best_lines(std::span<const RowKey> have, std::span<const RowKey> want) {
    const Rows rows(have, want);
    const int last = rows.last();
    RowMove best;
    std::vector<int> moved_from(static_cast<size_t>(last) + 2);  // inserted: from each row on
    for (int n = 1; n < last; ++n) {
        // Deleting n lines at t: row r shows what row r + n showed.
        int sum = 0;
        for (int t = last - n; t >= 1; --t) {
            sum += rows.moved(t, t + n);
            consider(best, t, n, sum - rows.kept_from(t));
        }
        // Inserting n lines at t: row r shows what row r - n showed.
        moved_from[Rows::at(last + 1)] = 0;
        for (int r = last; r >= 1; --r)
            moved_from[Rows::at(r)] =
                moved_from[Rows::at(r + 1)] + (r > n ? rows.moved(r, r - n) : 0);
        for (int t = 1; t + n <= last; ++t)
            consider(best, t, -n, moved_from[Rows::at(t + n)] - rows.kept_from(t));
    }
    return best;
}

RowMove best_scroll(std::span<const RowKey> have, std::span<const RowKey> want) {
    const Rows rows(have, want);
    RowMove best;
    for (int n = 1; n < rows.last(); ++n) {
        int sum = 0;
        for (int r = 1; r + n <= rows.last(); ++r) sum += rows.moved(r, r + n);
        consider(best, 1, n, sum - rows.kept_from(1));
    }
    return best;
}

}  // namespace vorlan::lean
