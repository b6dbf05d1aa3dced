/*
 * Rebuilds the marked pixels of one 8-bit plane in place: dst arrives holding the marks and leaves
 * holding the picture, while src is only read. The line-pair modes copy each even line and rebuild
 * the odd line below it, stepping two lines at a time. double_last_line finishes the last pair
 * because no line lies below it. Smart mode skips 64-pixel chunks without marks and calls
 * smart_value away from the borders. Simple mode hands each pair to the deinterlacer's
 * interpolate_row kernel, and blend works on every line with clamped neighbours.
 */
#include "modules/rodizirer/modes.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "analysis/areas/dsp.h"
#include "analysis/interpolate.h"
#include "modules/rodizirer/dsp.h"

namespace rodizirer {

namespace {

using analysis::average;
using analysis::smart_value;

std::uint8_t* row(std::uint8_t* plane, int width, int y)
{
    // Both factors are widened to size_t before multiplying, so y * width cannot overflow int on
    // large planes.
    return plane + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
}

const std::uint8_t* row(const std::uint8_t* plane, int width, int y)
{
    return plane + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
}

// The last pair has no line below: marked pixels of the last line double the
// line above.
void double_last_line(std::uint8_t* dst, const std::uint8_t* src, int width, int height)
{
    // The even line of the last pair is copied over its marks. Then each pixel of the last line is
    // read as a mark and overwritten in the same step.
    std::memcpy(row(dst, width, height - 2), row(src, width, height - 2), static_cast<std::size_t>(width));
    std::uint8_t* out = row(dst, width, height - 1);
    const std::uint8_t* above = row(src, width, height - 2);
    const std::uint8_t* own = row(src, width, height - 1);
    for (int x = 0; x < width; ++x)
        out[x] = out[x] != 0 ? above[x] : own[x];
}

}  // namespace

void deint_show(std::uint8_t* dst, const std::uint8_t* src, int width, int height)
{
    const auto n = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    // A zero byte is unmarked and takes src; any other byte stays as it is. For example, marks 0
    // and 255 give src[i] and 255.
    for (std::size_t i = 0; i < n; ++i)
        dst[i] = dst[i] == 0 ? src[i] : dst[i];
}

void deint_simple(std::uint8_t* dst, const std::uint8_t* src, int width, int height)
{
    for (int y = 0; y <= height - 4; y += 2) {
        std::memcpy(row(dst, width, y), row(src, width, y), static_cast<std::size_t>(width));
        // interpolate_row gets the marked odd line as its output and reads the lines above it, at
        // it and below it from src.
        deint_dsp().interpolate_row(row(dst, width, y + 1), row(src, width, y), row(src, width, y + 1),
                                    row(src, width, y + 2), width);
    }
    double_last_line(dst, src, width, height);
}

void deint_smart(std::uint8_t* dst, const std::uint8_t* src, int width, int height)
{
    // The area kernel table is fetched once per call rather than once per chunk.
    const analysis::AreaDsp& areas = analysis::area_dsp();
    for (int y = 0; y <= height - 4; y += 2) {
        std::memcpy(row(dst, width, y), row(src, width, y), static_cast<std::size_t>(width));
        std::uint8_t* out = row(dst, width, y + 1);
        const std::uint8_t* above = row(src, width, y);
        const std::uint8_t* below = row(src, width, y + 2);
        const std::uint8_t* own = row(src, width, y + 1);
        // Chunks without marks take the row as it is. The plain average
        // covers the six columns at each border.
        constexpr int kChunk = 64;
        // With width 100 the chunks are columns 0-63 and 64-99; end cuts the last chunk short.
        for (int first = 0; first < width; first += kChunk) {
            const int end = std::min(first + kChunk, width);
            // any_marked reads the marks, so it has to run before anything is written into the
            // chunk.
            if (!areas.any_marked(out + first, end - first)) {
                std::memcpy(out + first, own + first, static_cast<std::size_t>(end - first));
                continue;
            }
            for (int x = first; x < end; ++x) {
                // With width 720, columns 0-5 and 714-719 take the plain average. smart_value gets
                // the whole rows and the column, and init refuses smart mode below width 12.
                if (out[x] == 0)
                    out[x] = own[x];
                else if (x < 6 || x > width - 7)
                    out[x] = static_cast<std::uint8_t>(average(above[x], below[x]));
                else
                    out[x] = static_cast<std::uint8_t>(smart_value(above, below, x));
            }
        }
    }
    double_last_line(dst, src, width, height);
}

void deint_blend(std::uint8_t* dst, const std::uint8_t* src, int width, int height)
{
    for (int y = 0; y < height; ++y) {
        std::uint8_t* out = row(dst, width, y);
        const std::uint8_t* own = row(src, width, y);
        // The neighbour rows are clamped into the plane so the pointers stay valid on the first
        // and last line. Those two lines then use only the neighbour that exists.
        const std::uint8_t* up = row(src, width, std::max(y - 1, 0));
        const std::uint8_t* down = row(src, width, std::min(y + 1, height - 1));
        for (int x = 0; x < width; ++x) {
            int value = own[x];
            // Middle lines are weighted 1/4, 1/2, 1/4. For own 100, up 60 and down 20: average(60,
            // 20) = 40, then average(100, 40) = 70.
            if (y == 0)
                value = average(own[x], down[x]);
            else if (y == height - 1)
                value = average(up[x], own[x]);
            else
                value = average(own[x], average(up[x], down[x]));
            // The mark is read before it is replaced. Neighbours come from src, so rewriting dst
            // in place does not change the rows that follow.
            out[x] = static_cast<std::uint8_t>(out[x] != 0 ? value : own[x]);
        }
    }
}

}  // namespace rodizirer
