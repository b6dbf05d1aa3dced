// The chroma resampling kernels: one table, filled by the cascade of
// cpu/dispatch.h for the active instruction set. The generic entries
// (kernels.h) are the reference every other version is held to.
#pragma once

#include <cstdint>

#include "cpu/dispatch.h"

namespace resample {

struct ResampleDsp {
    // Row upsamplers: n chroma samples of a row become 2n (n >= 2 for
    // MPEG-1 siting, n >= 3 for MPEG-2).
    void (*upsample_row_mpeg1)(const std::uint8_t* src, int n, std::uint8_t* dst);
    void (*upsample_row_mpeg2)(const std::uint8_t* src, int n, std::uint8_t* dst);
    // Column upsamplers, in place on a full-size plane whose even rows hold
    // the chroma rows (height >= 4; interlaced: a multiple of 4, at least 8).
    void (*upsample_columns_progressive)(std::uint8_t* plane, int width, int height);
    void (*upsample_columns_interlaced)(std::uint8_t* plane, int width, int height);
    // Re-siting, in place on a full-size plane (height a multiple of 4, at
    // least 8).
    void (*columns_to_progressive)(std::uint8_t* plane, int width, int height);
    void (*columns_to_interlaced)(std::uint8_t* plane, int width, int height);
    // Downsamplers: a full-size plane of width x height (both even) to its
    // 4:2:0 plane.
    void (*downsample_plane_mpeg1)(const std::uint8_t* src, int width, int height, std::uint8_t* dst);
    void (*downsample_fields_mpeg1)(const std::uint8_t* src, int width, int height, std::uint8_t* dst);
    void (*downsample_plane_mpeg2)(const std::uint8_t* src, int width, int height, std::uint8_t* dst);
    void (*downsample_fields_mpeg2)(const std::uint8_t* src, int width, int height, std::uint8_t* dst);

    bool operator==(const ResampleDsp&) const = default;
};

// The family (cpu/dispatch.h): the generic entries in dsp.cpp, each
// instruction set's own in x86/resample_<isa>.cpp. The loops compiled for
// AArch64 vectorise well with NEON, which has no versions of its own.
struct ResampleKernels {
    using Table = ResampleDsp;
    static void generic(Table& dsp);
    struct Avx2 : cpu::Entries<&Table::upsample_row_mpeg1, &Table::upsample_row_mpeg2,
                               &Table::upsample_columns_progressive, &Table::upsample_columns_interlaced,
                               &Table::columns_to_progressive, &Table::columns_to_interlaced,
                               &Table::downsample_plane_mpeg1, &Table::downsample_fields_mpeg1,
                               &Table::downsample_plane_mpeg2, &Table::downsample_fields_mpeg2> {
        static void write(Table& dsp);
    };
    // The others are AVX2's: its row loops and plain MPEG-2 downsampling
    // run as fast or faster than the same loops compiled for AVX-512, and
    // its hand-written vertical steps as fast as theirs.
    struct Avx512 : cpu::Entries<&Table::downsample_plane_mpeg1, &Table::downsample_fields_mpeg1,
                                 &Table::downsample_fields_mpeg2> {
        static void write(Table& dsp);
    };
};

// The table of the active instruction set.
inline const ResampleDsp& resample_dsp()
{
    return cpu::table_for_active_isa<ResampleKernels>();
}

}  // namespace resample
