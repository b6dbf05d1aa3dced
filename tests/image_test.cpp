/*
 * Checks the plane layout that image420_init and image444_init compute, and image_copy. With a
 * null buffer, init fills in only the sizes, leaves the plane pointers null and returns null, so
 * it doubles as a size query; with a buffer it places Y, Cb and Cr back to back and returns the
 * byte after the last plane. Init always resets interlaced to 0, and copying carries both the
 * pixels and that flag.
 */
#include <gtest/gtest.h>

#include <vector>

#include "image/image.h"

TEST(Image420, SizesAndLayout)
{
    Image420 img{};
    // Set beforehand so that the check below shows init clearing it.
    img.interlaced = 1;
    EXPECT_EQ(image420_init(&img, 640, 480, nullptr), nullptr);
    EXPECT_EQ(img.size, 640 * 480);
    EXPECT_EQ(img.pixels, 640 * 480);
    EXPECT_EQ(img.chroma_width, 320);
    EXPECT_EQ(img.chroma_height, 240);
    EXPECT_EQ(img.chroma_size, 320 * 240);
    EXPECT_EQ(img.total_size, 640 * 480 * 3 / 2);
    EXPECT_EQ(img.y, nullptr);
    EXPECT_EQ(img.cb, nullptr);
    EXPECT_EQ(img.cr, nullptr);
    EXPECT_EQ(img.interlaced, 0);

    // Sized from total_size of the null-buffer call, the size query.
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(img.total_size));
    std::uint8_t* b = buffer.data();
    img.interlaced = 1;
    EXPECT_EQ(image420_init(&img, 640, 480, b), b + img.total_size);
    EXPECT_EQ(img.y, b);
    EXPECT_EQ(img.cb, b + img.size);
    EXPECT_EQ(img.cr, b + img.size + img.chroma_size);
    EXPECT_EQ(img.interlaced, 0);
}

TEST(Image420, OddSizesRoundChromaUp)
{
    Image420 img{};
    // Chroma rounds up: (5+1)/2 = 3 by (3+1)/2 = 2, so 6 bytes per plane and 15 + 2*6 = 27 in all.
    image420_init(&img, 5, 3, nullptr);
    EXPECT_EQ(img.chroma_width, 3);
    EXPECT_EQ(img.chroma_height, 2);
    EXPECT_EQ(img.chroma_size, 6);
    EXPECT_EQ(img.total_size, 27);
}

TEST(Image444, SizesLayoutAndCopy)
{
    Image444 a{};
    EXPECT_EQ(image444_init(&a, 640, 480, nullptr), nullptr);
    EXPECT_EQ(a.total_size, 3 * 640 * 480);
    std::vector<std::uint8_t> ba(static_cast<std::size_t>(a.total_size), 9);
    std::vector<std::uint8_t> bb(ba.size(), 0);
    EXPECT_EQ(image444_init(&a, 640, 480, ba.data()), ba.data() + a.total_size);
    EXPECT_EQ(a.cb, ba.data() + 640 * 480);
    EXPECT_EQ(a.cr, ba.data() + 2 * 640 * 480);
    Image444 b{};
    image444_init(&b, 640, 480, bb.data());
    // Set after init, which clears it, so the check below shows image_copy carrying the flag; bb
    // starts at zero and must end equal to ba's nines.
    a.interlaced = 1;
    EXPECT_EQ(image_copy(&b, &a), 1);
    EXPECT_EQ(b.interlaced, 1);
    EXPECT_EQ(bb, ba);
}
