// The kernel check of the chroma resampling family.
#include <string>

#include "image/resample/dsp.h"
#include "tests/support/kernel_check.h"

namespace kernel_check {

namespace {

using resample::ResampleDsp;

// "ENTRY WxH", for failure messages.
std::string size_name(const char* entry, int w, int h)
{
    // For example, "downsample_plane_mpeg1" at 80 by 6 gives "downsample_plane_mpeg1 80x6".
    return std::string(entry) + " " + std::to_string(w) + "x" + std::to_string(h);
}

TEST_P(KernelCheck, Resampling)
{
    // Tables are built for the parameter's instruction set, and each lambda below runs one entry
    // of the table it is handed.
    const Tables<resample::ResampleKernels> tables(isa());
    // Each RowCase gives a width w, its byte count and a wobble for input.bytes.
    for_each_width({3, 40, 255}, [&](const RowCase& c) {
        const int w = c.width;
        // Rows: n samples become 2n.
        for (const int n : {w + 2, w + 3}) {
            const Bytes src = input.bytes(static_cast<std::size_t>(n), c.wobble);
            using RowKernel = void (*ResampleDsp::*)(const std::uint8_t*, int, std::uint8_t*);
            // Each entry is a pointer to a ResampleDsp member whose type is a function pointer, so
            // (dsp.*k.entry) reads that member from whichever table the lambda gets, and one list
            // serves every table.
            const struct {
                const char* name;
                RowKernel entry;
            } rows[] = {
                {"upsample_row_mpeg1", &ResampleDsp::upsample_row_mpeg1},
                {"upsample_row_mpeg2", &ResampleDsp::upsample_row_mpeg2},
            };
            for (const auto& k : rows) {
                ASSERT_TRUE(tables.call_and_compare(size_name(k.name, n, 1), [&](const auto& dsp, std::uint8_t fill) {
                    Bytes out(2 * static_cast<std::size_t>(n), fill);
                    (dsp.*k.entry)(src.data(), n, out.data());
                    return out;
                }));
            }
        }
        // Columns in place: heights at the minimums and above.
        using InPlace = void (*ResampleDsp::*)(std::uint8_t*, int, int);
        // Each in-place entry has its own heights: 4, 6 and 10 for progressive upsampling, and 8,
        // 12 and 20 for the three others.
        const struct {
            const char* name;
            InPlace entry;
            std::vector<int> heights;
        } in_place[] = {
            {"upsample_columns_progressive", &ResampleDsp::upsample_columns_progressive, {4, 6, 10}},
            {"upsample_columns_interlaced", &ResampleDsp::upsample_columns_interlaced, {8, 12, 20}},
            {"columns_to_progressive", &ResampleDsp::columns_to_progressive, {8, 12, 20}},
            {"columns_to_interlaced", &ResampleDsp::columns_to_interlaced, {8, 12, 20}},
        };
        for (const auto& k : in_place) {
            for (const int h : k.heights) {
                // The plane has h rows of c.bytes each and is drawn fresh for each entry and
                // height.
                const Bytes plane = input.bytes(c.bytes * static_cast<std::size_t>(h), c.wobble);
                ASSERT_TRUE(tables.call_and_compare(size_name(k.name, w, h), [&](const auto& dsp, std::uint8_t) {
                    // The kernel works in place, so it gets a copy and the plane stays the same
                    // input for every table.
                    Bytes out = plane;
                    (dsp.*k.entry)(out.data(), w, h);
                    return out;
                }));
            }
        }
        // Downsamplers: even widths, heights of whole chroma rows.
        using Down = void (*ResampleDsp::*)(const std::uint8_t*, int, int, std::uint8_t*);
        // Each downsampler has one height: 6 for the plane ones and 8 for the field ones.
        const struct {
            const char* name;
            Down entry;
            int height;
        } down[] = {
            {"downsample_plane_mpeg1", &ResampleDsp::downsample_plane_mpeg1, 6},
            {"downsample_fields_mpeg1", &ResampleDsp::downsample_fields_mpeg1, 8},
            {"downsample_plane_mpeg2", &ResampleDsp::downsample_plane_mpeg2, 6},
            {"downsample_fields_mpeg2", &ResampleDsp::downsample_fields_mpeg2, 8},
        };
        // Source rows are twice the width, so widths are always even; w = 40 gives 80.
        const int even = 2 * w;
        for (const auto& k : down) {
            // The source has k.height rows of 2 * c.bytes bytes each.
            const Bytes src = input.bytes(2 * c.bytes * static_cast<std::size_t>(k.height), c.wobble);
            const std::string where = size_name(k.name, even, k.height);
            ASSERT_TRUE(tables.call_and_compare(where, [&](const auto& dsp, std::uint8_t fill) {
                // The output is half the rows, each c.bytes long, so height 8 gives 4 rows.
                Bytes out(c.bytes * static_cast<std::size_t>(k.height / 2), fill);
                (dsp.*k.entry)(src.data(), even, k.height, out.data());
                return out;
            }));
        }
    });
}

}  // namespace

}  // namespace kernel_check
