#include "analysis/areas/marks.h"

#include <algorithm>
#include <cstring>

#include "analysis/areas/dsp.h"
#include "analysis/comb/weave.h"

namespace analysis {

namespace {

using Row = std::uint8_t*;
using ConstRow = const std::uint8_t*;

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

}  // namespace

bool any_marked(const std::uint8_t* row, int width)
{
    return area_dsp().any_marked(row, width);
}

int mark_interlaced(Image444& marks, const Image444& cur, int noise)
{
    const int threshold = comb_threshold(noise);
    const int h = cur.height;
    const AreaDsp& dsp = area_dsp();
    int count = 0;
    for (int y = 0; y <= h - 4; y += 2) {
        const auto top = out_rows(marks, y);
        const auto bottom = out_rows(marks, y + 1);
        count += dsp.mark_pair_row(rows_at(cur, y), rows_at(cur, y + 1), rows_at(cur, y + 2), cur.width, threshold,
                                   -4, top[0], top[1], top[2], bottom[0], bottom[1], bottom[2]);
    }
    // The last pair: the even line h-2 is the middle one, between h-3 and
    // h-1, and the products must be strictly positive.
    const auto top = out_rows(marks, h - 2);
    const auto bottom = out_rows(marks, h - 1);
    count += dsp.mark_pair_row(rows_at(cur, h - 3), rows_at(cur, h - 2), rows_at(cur, h - 1), cur.width, threshold,
                               0, top[0], top[1], top[2], bottom[0], bottom[1], bottom[2]);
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
    const AreaDsp& dsp = area_dsp();
    const auto pair = [&](int mark_row, int first_line) {
        std::array<PlaneRows, 9> lines{};
        for (int line = 0; line < 3; ++line)
            for (int frame = 0; frame < 3; ++frame)
                lines[static_cast<std::size_t>(line * 3 + frame)] = rows_at(*ring[static_cast<std::size_t>(frame)],
                                                                            first_line + line);
        const auto top = out_rows(marks, mark_row);
        const auto bottom = out_rows(marks, mark_row + 1);
        // Pairs are marked on both rows alike; most rows of a frame have none.
        if (!dsp.any_marked(top[0], marks.width))
            return 0;
        return dsp.still_pair_row(lines.data(), marks.width, motion, top[0], top[1], top[2], bottom[0], bottom[1],
                                  bottom[2]);
    };
    for (int y = 0; y <= h - 4; y += 2)
        mark_count -= pair(y, y);
    mark_count -= pair(h - 2, h - 3);
    return mark_count;
}

namespace {

// First and last marked column of a row (which has marks), found chunk by
// chunk.
struct Extent {
    int first;
    int last;
};

Extent marked_extent(const std::uint8_t* row, int width, const AreaDsp& dsp)
{
    constexpr int kChunk = 64;
    int first = 0;
    while (first + kChunk < width && !dsp.any_marked(row + first, kChunk))
        first += kChunk;
    while (row[first] == 0)
        ++first;
    int last = width - 1;
    while (last - kChunk >= first && !dsp.any_marked(row + last - kChunk + 1, kChunk))
        last -= kChunk;
    while (row[last] == 0)
        --last;
    return {first, last};
}

}  // namespace

void grow_marks(Image444& marks, int amount)
{
    // Widening every run by one pixel per sweep, `amount` times, marks
    // exactly the pixels within `amount` of a marked pixel of the same row,
    // so two passes per row do it for any amount (sweeps beyond the row's
    // width change nothing). A mark is 255 in Y; 1 flags a pixel reached
    // from the right until the second pass turns it into a mark. Only the
    // columns within `amount` of the row's first and last marks can change.
    constexpr std::uint8_t kMark = 255;
    constexpr std::uint8_t kReached = 1;
    const AreaDsp& dsp = area_dsp();
    const int w = marks.width;
    const std::int64_t reach = std::min<std::int64_t>(amount, w);
    for (int y = 0; y < marks.height; ++y) {
        const auto offset = static_cast<std::size_t>(y) * static_cast<std::size_t>(w);
        std::uint8_t* ly = marks.y + offset;
        std::uint8_t* lb = marks.cb + offset;
        std::uint8_t* lr = marks.cr + offset;
        if (!dsp.any_marked(ly, w))
            continue;
        const Extent marked = marked_extent(ly, w, dsp);
        const int from = static_cast<int>(std::max<std::int64_t>(0, marked.first - reach));
        const int to = static_cast<int>(std::min<std::int64_t>(w - 1, marked.last + reach));
        std::int64_t next = std::int64_t{w} + reach + 1;
        for (int x = to; x >= from; --x) {
            if (ly[x] == kMark)
                next = x;
            else if (next - x <= reach)
                ly[x] = kReached;
        }
        std::int64_t last = -(reach + 1);
        for (int x = from; x <= to; ++x) {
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

}  // namespace analysis
