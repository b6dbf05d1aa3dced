#include "analysis/repair/repair.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

#include "analysis/interpolate.h"
#include "analysis/repair/dsp.h"

namespace analysis {

namespace {

struct Geometry {
    int width;
    int height;
    int blocks_x;
    int blocks_y;
};

Geometry geometry(int width, int height)
{
    return {width, height, (width + kRepairBlockWidth - 1) / kRepairBlockWidth,
            (height + kRepairBlockRows - 1) / kRepairBlockRows};
}

// Scratch layout: combed pixel counts per block, the blocks next to a
// combed one, and one mark byte per pixel of a rebuilt row.
struct Scratch {
    std::uint8_t* counts;
    std::uint8_t* near_area;
    std::uint8_t* marks;
    std::uint8_t* history;  // the area search's flags of the last two row groups
};

Scratch split(const Geometry& g, std::uint8_t* memory)
{
    const auto blocks = static_cast<std::size_t>(g.blocks_x) * static_cast<std::size_t>(g.blocks_y);
    const auto w = static_cast<std::size_t>(g.width);
    std::uint8_t* rows = memory + 2 * blocks;
    return {memory, memory + blocks, rows, rows + w};
}

std::array<const std::uint8_t*, 3> rows_at(const Image444& img, int y)
{
    const auto offset = static_cast<std::size_t>(y) * static_cast<std::size_t>(img.width);
    return {img.y + offset, img.cb + offset, img.cr + offset};
}

// Marks the pixels of row `own` that stand out of the rows `above` and
// `below` to one side by more than `step` levels (luma), in the blocks next
// to a combed area.
void mark_row(const std::uint8_t* above, const std::uint8_t* own, const std::uint8_t* below, int width, int step,
              const std::uint8_t* near_area, std::uint8_t* marks)
{
    for (int x = 0; x < width; ++x) {
        const int a = above[x] - own[x];
        const int b = below[x] - own[x];
        const bool stands_out = ((a ^ b) >= 0) & (std::abs(a) > step) & (std::abs(b) > step);
        marks[x] = static_cast<std::uint8_t>(stands_out && near_area[x / kRepairBlockWidth] != 0);
    }
}

// Widens every marked run of the row by `grow` columns at each end.
void grow_row(std::uint8_t* marks, int width, int grow)
{
    if (grow <= 0)
        return;
    // Distance to the nearest mark on the right, then on the left.
    int next = width + grow + 1;
    for (int x = width - 1; x >= 0; --x) {
        if (marks[x] == 1)
            next = x;
        else if (next - x <= grow)
            marks[x] = 2;
    }
    int last = -grow - 1;
    for (int x = 0; x < width; ++x) {
        if (marks[x] == 1)
            last = x;
        else if (x - last <= grow)
            marks[x] = 2;
    }
}

const std::uint8_t* luma_row(const Image444& img, int y)
{
    return img.y + static_cast<std::size_t>(y) * static_cast<std::size_t>(img.width);
}

// The marked pixels of odd row y rebuilt from the top field around it, in
// every plane: along edges where it finds them, and where the row above
// (or else the row below) is a line of its own in the top field (standing
// out of the top-field rows on either side of it, as thin strokes of
// titles do at field height) by extending that line, so that it stays a
// line two rows high instead of a lone bright or dark row.
void rebuild_row(const Image444& frame, Image444& out, int y, int step, const std::uint8_t* marks)
{
    const int w = frame.width;
    const auto above = rows_at(frame, y - 1);
    const auto below = rows_at(frame, y + 1);
    const std::uint8_t* over = y >= 3 ? luma_row(frame, y - 3) : nullptr;
    const std::uint8_t* under = y + 3 < frame.height ? luma_row(frame, y + 3) : nullptr;
    const auto stands_out = [step](int outer, int middle, int inner) {
        const int a = outer - middle;
        const int b = inner - middle;
        return ((a ^ b) >= 0) && std::abs(a) > step && std::abs(b) > step;
    };
    const auto offset = static_cast<std::size_t>(y) * static_cast<std::size_t>(w);
    std::array<std::uint8_t*, 3> planes = {out.y + offset, out.cb + offset, out.cr + offset};
    for (int x = 0; x < w; ++x) {
        if (marks[x] == 0)
            continue;
        const bool line_above = over != nullptr && stands_out(over[x], above[0][x], below[0][x]);
        const bool line_below = under != nullptr && stands_out(under[x], below[0][x], above[0][x]);
        const bool border = x < 6 || x > w - 7;
        for (std::size_t k = 0; k < 3; ++k) {
            int value = 0;
            if (line_above)
                value = above[k][x];
            else if (line_below)
                value = below[k][x];
            else
                value = border ? average(above[k][x], below[k][x]) : smart_value(above[k], below[k], x);
            planes[k][x] = static_cast<std::uint8_t>(value);
        }
    }
}

}  // namespace

std::size_t repair_scratch_bytes(int width, int height)
{
    const Geometry g = geometry(width, height);
    return 2 * static_cast<std::size_t>(g.blocks_x) * static_cast<std::size_t>(g.blocks_y) +
           2 * static_cast<std::size_t>(width);
}

namespace {

// The area search: combed pixels per block into the scratch's counts;
// returns their number.
int count_areas(const Image444& frame, const RepairLimits& limits, const Geometry& g, const Scratch& s)
{
    const auto blocks = static_cast<std::size_t>(g.blocks_x) * static_cast<std::size_t>(g.blocks_y);
    std::memset(s.counts, 0, blocks);
    // Pixels alternating over two row groups in a row (six rows: a combed
    // edge, not a speck of fine texture), counted per block.
    const RepairDsp& dsp = repair_dsp();
    std::memset(s.history, 0, static_cast<std::size_t>(frame.width));
    const auto w = static_cast<std::size_t>(frame.width);
    int total = 0;
    for (int y = 0; y + 3 < frame.height; y += 2) {
        const std::uint8_t* r0 = frame.y + static_cast<std::size_t>(y) * w;
        total += dsp.area_row({r0, r0 + w, r0 + 2 * w, r0 + 3 * w}, frame.width, limits.area_step, s.history,
                              s.counts + static_cast<std::size_t>(y / kRepairBlockRows) * g.blocks_x);
    }
    return total;
}

}  // namespace

bool combed_across(const Image444& frame, const RepairLimits& limits, std::uint8_t* scratch)
{
    const Geometry g = geometry(frame.width, frame.height);
    const Scratch s = split(g, scratch);
    if (count_areas(frame, limits, g, s) < limits.area_minimum)
        return false;
    // Rows of blocks with a combed area, and how many runs of such rows
    // there are: a title is one run, the moving things of a picture are
    // spread over it.
    int combed_rows = 0;
    int runs = 0;
    bool previous = false;
    for (int by = 0; by < g.blocks_y; ++by) {
        const std::uint8_t* row = s.counts + static_cast<std::size_t>(by) * static_cast<std::size_t>(g.blocks_x);
        const bool combed =
            std::any_of(row, row + g.blocks_x, [&](std::uint8_t c) { return c >= limits.area_minimum; });
        combed_rows += combed;
        runs += combed && !previous;
        previous = combed;
    }
    return runs > 1 || 3 * combed_rows > g.blocks_y;
}

bool repair_combed_areas(const Image444& frame, Image444& out, const RepairLimits& limits, std::uint8_t* scratch)
{
    const Geometry g = geometry(frame.width, frame.height);
    const Scratch s = split(g, scratch);
    const auto blocks = static_cast<std::size_t>(g.blocks_x) * static_cast<std::size_t>(g.blocks_y);
    const int total = count_areas(frame, limits, g, s);
    if (total < limits.area_minimum)
        return false;

    // Combed areas, and the blocks around them where their edges may lie:
    // one block row above and below, two block columns to either side (the
    // combing of titles and pans runs along the motion, mostly sideways).
    std::memset(s.near_area, 0, blocks);
    bool any = false;
    for (int by = 0; by < g.blocks_y; ++by) {
        for (int bx = 0; bx < g.blocks_x; ++bx) {
            if (s.counts[static_cast<std::size_t>(by * g.blocks_x + bx)] < limits.area_minimum)
                continue;
            any = true;
            for (int ny = std::max(by - 1, 0); ny <= std::min(by + 1, g.blocks_y - 1); ++ny)
                for (int nx = std::max(bx - 2, 0); nx <= std::min(bx + 2, g.blocks_x - 1); ++nx)
                    s.near_area[static_cast<std::size_t>(ny * g.blocks_x + nx)] = 1;
        }
    }
    if (!any)
        return false;

    out.interlaced = frame.interlaced;
    const auto plane = static_cast<std::size_t>(frame.size);
    std::memcpy(out.y, frame.y, plane);
    std::memcpy(out.cb, frame.cb, plane);
    std::memcpy(out.cr, frame.cr, plane);
    const int h = frame.height;
    for (int y = 1; y < h; y += 2) {
        const std::uint8_t* near_area = s.near_area + static_cast<std::size_t>(y / kRepairBlockRows) * g.blocks_x;
        if (y + 1 < h) {
            mark_row(luma_row(frame, y - 1), luma_row(frame, y), luma_row(frame, y + 1), frame.width,
                     limits.pixel_step, near_area, s.marks);
            grow_row(s.marks, frame.width, limits.grow);
            rebuild_row(frame, out, y, limits.pixel_step, s.marks);
        } else {
            // The last row has no row below: where it stands out of the even
            // row above it (that row lying beyond the row above it too), the
            // even row is doubled.
            mark_row(luma_row(frame, y - 2), luma_row(frame, y - 1), luma_row(frame, y), frame.width,
                     limits.pixel_step, near_area, s.marks);
            grow_row(s.marks, frame.width, limits.grow);
            const auto offset = static_cast<std::size_t>(y) * static_cast<std::size_t>(frame.width);
            const auto src = rows_at(frame, y - 1);
            std::uint8_t* planes[3] = {out.y + offset, out.cb + offset, out.cr + offset};
            for (std::size_t k = 0; k < 3; ++k)
                for (int x = 0; x < frame.width; ++x)
                    if (s.marks[x] != 0)
                        planes[k][x] = src[k][x];
        }
    }
    return true;
}

}  // namespace analysis
