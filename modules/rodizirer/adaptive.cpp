/*
 * Rebuilds a deinterlaced frame plane by plane: deint_adaptive runs rebuild_plane on Y, Cb and Cr
 * in turn. Rows of the kept parity are copied from cur; each other row gets its neighbouring rows
 * from cur, prev, next and the opposite fields before and after, gathered into AdaptiveRows for
 * the active instruction set's adaptive_row. RowPicker keeps every requested row within its own
 * field, so rows past the edges repeat the nearest row of that field.
 */
#include "modules/rodizirer/adaptive.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>

#include "modules/rodizirer/dsp.h"

namespace rodizirer {

namespace {

// One plane of each of the three frames.
struct PlaneSet {
    const std::uint8_t* prev;
    const std::uint8_t* cur;
    const std::uint8_t* next;
    std::uint8_t* out;
};

class RowPicker {
public:
    RowPicker(int width, int height) : width_(width), height_(height) {}

    // Row r of `plane`, moved into the frame by steps of two rows, so
    // that it stays in the field of r.
    const std::uint8_t* operator()(const std::uint8_t* plane, int r) const
    {
        const int parity = r & 1;
        // For height 6, odd rows clamp into 1 to 5 and even rows into 0 to 4; r = -3 has parity 1
        // and becomes row 1.
        const int last = parity + ((height_ - 1 - parity) / 2) * 2;
        const int row = std::clamp(r, parity, last);
        return plane + static_cast<std::size_t>(row) * static_cast<std::size_t>(width_);
    }

private:
    int width_;
    int height_;
};

void rebuild_plane(const PlaneSet& p, int width, int height, FieldChoice field, Neighbours real,
                   const DeintDsp& dsp)
{
    const RowPicker row(width, height);
    // The opposite fields just before and after the kept one.
    const std::uint8_t* before = field.kept_first ? p.prev : p.cur;
    const std::uint8_t* after = field.kept_first ? p.cur : p.next;
    for (int y = 0; y < height; ++y) {
        std::uint8_t* out = p.out + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        if ((y & 1) == field.kept_parity) {
            std::memcpy(out, row(p.cur, y), static_cast<std::size_t>(width));
            continue;
        }
        AdaptiveRows rows{};
        rows.have_prev = real.prev;
        rows.have_next = real.next;
        for (int i = 0; i < 4; ++i)
            rows.cur[i] = row(p.cur, y - 3 + 2 * i);
        for (int i = 0; i < 2; ++i) {
            rows.prev[i] = row(p.prev, y - 1 + 2 * i);
            rows.next[i] = row(p.next, y - 1 + 2 * i);
        }
        for (int i = 0; i < 5; ++i) {
            rows.before[i] = row(before, y - 4 + 2 * i);
            rows.after[i] = row(after, y - 4 + 2 * i);
        }
        dsp.adaptive_row(out, rows, width);
    }
}

}  // namespace

void deint_adaptive(Image444& out, const Image444& prev, const Image444& cur, const Image444& next, FieldChoice field,
                    Neighbours real)
{
    const DeintDsp& dsp = deint_dsp();
    const std::array<PlaneSet, 3> planes = {{
        {prev.y, cur.y, next.y, out.y},
        {prev.cb, cur.cb, next.cb, out.cb},
        {prev.cr, cur.cr, next.cr, out.cr},
    }};
    for (const PlaneSet& p : planes)
        rebuild_plane(p, cur.width, cur.height, field, real, dsp);
}

}  // namespace rodizirer
