#include "modules/rodizirer/mask.h"

#include <algorithm>
#include <cstring>

#include "modules/common.h"

namespace rodizirer {

namespace {

using Row = std::uint8_t*;
using ConstRow = const std::uint8_t*;

struct PlaneRows {
    std::array<ConstRow, 3> p;  // Y, Cb, Cr
};

PlaneRows rows_at(const Image444& img, int y)
{
    const auto offset = static_cast<std::size_t>(y) * static_cast<std::size_t>(img.width);
    return {{img.y + offset, img.cb + offset, img.cr + offset}};
}

std::array<Row, 3> out_rows(Image444& img, int y)
{
    const auto offset = static_cast<std::size_t>(y) * static_cast<std::size_t>(img.width);
    return {img.y + offset, img.cb + offset, img.cr + offset};
}

// One pair: the middle row m against the rows a and b around it. A pixel is
// combed when m lies beyond both (the dot product of the two differences is
// above `product_floor`) by more than the threshold each. Both rows of the
// pair get the mark or the cleared value.
[[gnu::target_clones("arch=x86-64-v4", "avx2", "default")]] int mark_pair_row(
    const PlaneRows& a, const PlaneRows& m, const PlaneRows& b, int width, int threshold, int product_floor,
    std::uint8_t* __restrict y0, std::uint8_t* __restrict cb0, std::uint8_t* __restrict cr0,
    std::uint8_t* __restrict y1, std::uint8_t* __restrict cb1, std::uint8_t* __restrict cr1)
{
    const std::uint8_t* __restrict ay = a.p[0];
    const std::uint8_t* __restrict ab = a.p[1];
    const std::uint8_t* __restrict ar = a.p[2];
    const std::uint8_t* __restrict my = m.p[0];
    const std::uint8_t* __restrict mb = m.p[1];
    const std::uint8_t* __restrict mr = m.p[2];
    const std::uint8_t* __restrict by = b.p[0];
    const std::uint8_t* __restrict bb = b.p[1];
    const std::uint8_t* __restrict br = b.p[2];
    int count = 0;
    for (int x = 0; x < width; ++x) {
        const int day = ay[x] - my[x];
        const int dab = ab[x] - mb[x];
        const int dar = ar[x] - mr[x];
        const int dby = by[x] - my[x];
        const int dbb = bb[x] - mb[x];
        const int dbr = br[x] - mr[x];
        const int product = day * dby + dab * dbb + dar * dbr;
        const int da = day * day + dab * dab + dar * dar;
        const int db = dby * dby + dbb * dbb + dbr * dbr;
        const int marked = (product > product_floor) & (da > threshold) & (db > threshold);
        const auto luma = static_cast<std::uint8_t>(marked * 255);
        const auto chroma = static_cast<std::uint8_t>(marked * 128);
        y0[x] = luma;
        y1[x] = luma;
        cb0[x] = chroma;
        cb1[x] = chroma;
        cr0[x] = chroma;
        cr1[x] = chroma;
        count += 2 * marked;
    }
    return count;
}

// Mean squared deviation over 27 samples (three lines, three planes, three
// frames) at every column, below `motion`: clears the pair's marks there.
[[gnu::target_clones("arch=x86-64-v4", "avx2", "default")]] int still_pair_row(
    const std::array<PlaneRows, 9>& lines, int width, int motion, std::uint8_t* __restrict y0,
    std::uint8_t* __restrict cb0, std::uint8_t* __restrict cr0, std::uint8_t* __restrict y1,
    std::uint8_t* __restrict cb1, std::uint8_t* __restrict cr1)
{
    int removed = 0;
    for (int x = 0; x < width; ++x) {
        int v = 0;
        for (int line = 0; line < 3; ++line) {
            for (int plane = 0; plane < 3; ++plane) {
                const int s0 = lines[static_cast<std::size_t>(line * 3)].p[static_cast<std::size_t>(plane)][x];
                const int s1 = lines[static_cast<std::size_t>(line * 3 + 1)].p[static_cast<std::size_t>(plane)][x];
                const int s2 = lines[static_cast<std::size_t>(line * 3 + 2)].p[static_cast<std::size_t>(plane)][x];
                const int avg = (s0 + s1 + s2) / 3;
                v += (s0 - avg) * (s0 - avg) + (s1 - avg) * (s1 - avg) + (s2 - avg) * (s2 - avg);
            }
        }
        const int still = (y0[x] != 0) & (v / 27 < motion);
        const auto keep = static_cast<std::uint8_t>(still ? 0 : 0xff);
        y0[x] &= keep;
        y1[x] &= keep;
        cb0[x] &= keep;
        cb1[x] &= keep;
        cr0[x] &= keep;
        cr1[x] &= keep;
        removed += 2 * still;
    }
    return removed;
}

}  // namespace

[[gnu::target_clones("arch=x86-64-v4", "avx2", "default")]] bool any_marked(const std::uint8_t* row, int width)
{
    std::uint8_t seen = 0;
    for (int x = 0; x < width; ++x)
        seen |= row[x];
    return seen != 0;
}

int mark_interlaced(Image444& marks, const Image444& cur, int noise)
{
    const int threshold = modules::comb_threshold(noise);
    const int h = cur.height;
    int count = 0;
    for (int y = 0; y <= h - 4; y += 2) {
        const auto top = out_rows(marks, y);
        const auto bottom = out_rows(marks, y + 1);
        count += mark_pair_row(rows_at(cur, y), rows_at(cur, y + 1), rows_at(cur, y + 2), cur.width, threshold, -4,
                               top[0], top[1], top[2], bottom[0], bottom[1], bottom[2]);
    }
    // The last pair: the even line h-2 is the middle one, between h-3 and
    // h-1, and the products must be strictly positive.
    const auto top = out_rows(marks, h - 2);
    const auto bottom = out_rows(marks, h - 1);
    count += mark_pair_row(rows_at(cur, h - 3), rows_at(cur, h - 2), rows_at(cur, h - 1), cur.width, threshold, 0,
                           top[0], top[1], top[2], bottom[0], bottom[1], bottom[2]);
    return count;
}

int mark_all(Image444& marks)
{
    const auto n = static_cast<std::size_t>(marks.size);
    std::memset(marks.y, 255, n);
    std::memset(marks.cb, 128, n);
    std::memset(marks.cr, 128, n);
    return marks.pixels;
}

int test_motion(Image444& marks, const std::array<const Image444*, 3>& ring, int motion, int mark_count)
{
    const int h = marks.height;
    const auto pair = [&](int mark_row, int first_line) {
        std::array<PlaneRows, 9> lines{};
        for (int line = 0; line < 3; ++line)
            for (int frame = 0; frame < 3; ++frame)
                lines[static_cast<std::size_t>(line * 3 + frame)] = rows_at(*ring[static_cast<std::size_t>(frame)],
                                                                            first_line + line);
        const auto top = out_rows(marks, mark_row);
        const auto bottom = out_rows(marks, mark_row + 1);
        // Pairs are marked on both rows alike; most rows of a frame have none.
        if (!any_marked(top[0], marks.width))
            return 0;
        return still_pair_row(lines, marks.width, motion, top[0], top[1], top[2], bottom[0], bottom[1], bottom[2]);
    };
    for (int y = 0; y <= h - 4; y += 2)
        mark_count -= pair(y, y);
    mark_count -= pair(h - 2, h - 3);
    return mark_count;
}

void grow_marks(Image444& marks, int amount)
{
    // Widening every run by one pixel per sweep, `amount` times, marks
    // exactly the pixels within `amount` of a marked pixel of the same row,
    // so two passes per row do it for any amount (sweeps beyond the row's
    // width change nothing). A mark is 255 in Y; 1 flags a pixel reached
    // from the right until the second pass turns it into a mark.
    constexpr std::uint8_t kMark = 255;
    constexpr std::uint8_t kReached = 1;
    const int w = marks.width;
    const std::int64_t reach = std::min<std::int64_t>(amount, w);
    for (int y = 0; y < marks.height; ++y) {
        const auto offset = static_cast<std::size_t>(y) * static_cast<std::size_t>(w);
        std::uint8_t* ly = marks.y + offset;
        std::uint8_t* lb = marks.cb + offset;
        std::uint8_t* lr = marks.cr + offset;
        if (!any_marked(ly, w))
            continue;
        std::int64_t next = std::int64_t{w} + reach + 1;
        for (int x = w - 1; x >= 0; --x) {
            if (ly[x] == kMark)
                next = x;
            else if (next - x <= reach)
                ly[x] = kReached;
        }
        std::int64_t last = -(reach + 1);
        for (int x = 0; x < w; ++x) {
            const bool original = ly[x] == kMark;
            if (original)
                last = x;
            if (original || ly[x] == kReached || x - last <= reach) {
                ly[x] = kMark;
                lb[x] = 128;
                lr[x] = 128;
            }
        }
    }
}

}  // namespace rodizirer
