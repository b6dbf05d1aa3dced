// A working frame that owns its pixels, for the tests of measures and
// kernels that take Image444 records.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "image/image.h"

struct TestFrame {
    std::vector<std::uint8_t> bytes;
    Image444 img{};

    // Every plane filled with `value`.
    TestFrame(int w, int h, std::uint8_t value = 0) : TestFrame(w, h, value, value, value) {}

    // Y, Cb and Cr each filled with its own value.
    TestFrame(int w, int h, std::uint8_t y, std::uint8_t cb, std::uint8_t cr)
    {
        image444_init(&img, w, h, nullptr);
        bytes.resize(static_cast<std::size_t>(img.total_size));
        image444_init(&img, w, h, bytes.data());
        std::fill(img.y, img.y + img.size, y);
        std::fill(img.cb, img.cb + img.size, cb);
        std::fill(img.cr, img.cr + img.size, cr);
    }

    // A copy's record points into its own bytes.
    TestFrame(const TestFrame& other) : bytes(other.bytes)
    {
        image444_init(&img, other.img.width, other.img.height, bytes.data());
        img.interlaced = other.img.interlaced;
    }
    TestFrame& operator=(const TestFrame&) = delete;

    // Luma rows first ... last set to v.
    void luma_rows(int first, int last, std::uint8_t v)
    {
        std::fill(img.y + first * img.width, img.y + (last + 1) * img.width, v);
    }

    // Even luma rows set to `even`, odd ones to `odd`.
    void comb_luma(std::uint8_t even, std::uint8_t odd)
    {
        for (int y = 0; y < img.height; ++y)
            luma_rows(y, y, y % 2 == 0 ? even : odd);
    }
};
