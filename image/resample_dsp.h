// The chroma resampling kernels as a table, filled once per instruction-set
// level: the generic versions first, then those of the best level the
// processor has (or the level tests and benchmarks ask for).
#pragma once

#include <cstdint>

#include "cpu/cpu.h"

namespace resample {

struct ResampleDsp {
    void (*upsample_row_mpeg1)(const std::uint8_t* src, int n, std::uint8_t* dst);
    void (*upsample_row_mpeg2)(const std::uint8_t* src, int n, std::uint8_t* dst);
    void (*upsample_columns_progressive)(std::uint8_t* plane, int width, int height);
    void (*upsample_columns_interlaced)(std::uint8_t* plane, int width, int height);
    void (*columns_to_progressive)(std::uint8_t* plane, int width, int height);
    void (*columns_to_interlaced)(std::uint8_t* plane, int width, int height);
    void (*downsample_plane_mpeg1)(const std::uint8_t* src, int width, int height, std::uint8_t* dst);
    void (*downsample_fields_mpeg1)(const std::uint8_t* src, int width, int height, std::uint8_t* dst);
    void (*downsample_plane_mpeg2)(const std::uint8_t* src, int width, int height, std::uint8_t* dst);
    void (*downsample_fields_mpeg2)(const std::uint8_t* src, int width, int height, std::uint8_t* dst);
};

// The table for one level.
void resample_dsp_init(ResampleDsp& dsp, cpu::Isa isa);

// The table of the active level.
const ResampleDsp& resample_dsp();

// Per instruction set, each in its own file.
void resample_fill_generic(ResampleDsp& dsp);
void resample_fill_avx2(ResampleDsp& dsp);
void resample_fill_avx512(ResampleDsp& dsp);

}  // namespace resample
