// CPU images: PNG files, sampling, mip levels and resampling.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "engine/render/image.h"
#include "support/files.h"

namespace engine {
namespace {


// Four distinct pixels: red bottom-left, green bottom-right, blue top-left, white top-right.
Image Quadrants() {
    Image img(2, 2);
    img.SetPixel(0, 0, {255, 0, 0, 255});
    img.SetPixel(1, 0, {0, 255, 0, 255});
    img.SetPixel(0, 1, {0, 0, 255, 255});
    // The one alpha below 255 makes a lost or badly averaged alpha channel visible.
    img.SetPixel(1, 1, {255, 255, 255, 128});
    return img;
}

TEST(RenderImage, PngRoundTripKeepsPixelsAndOrientation) {
    Image img = Quadrants();
    const test_support::TempFolder folder("image");
    std::string path = (folder.dir() / "roundtrip.png").string();
    std::string error;
    ASSERT_TRUE(SavePng(path, img, &error)) << error;
    Image back;
    ASSERT_TRUE(LoadImageFile(path, back, &error)) << error;
    EXPECT_EQ(back.width, 2);
    EXPECT_EQ(back.height, 2);
    EXPECT_EQ(back.pixels, img.pixels);
}

// Empty image data chunks before the first with data carry nothing: the
// picture reads the same (the decoder would copy the first into a buffer it
// has not made yet).
TEST(RenderImage, PngWithEmptyImageDataFirstReadsTheSame) {
    const test_support::TempFolder folder("image");
    std::string path = (folder.dir() / "empty_idat.png").string(), error;
    ASSERT_TRUE(SavePng(path, Quadrants(), &error)) << error;
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const uint8_t idat[] = {'I', 'D', 'A', 'T'};
    auto at = std::search(png.begin(), png.end(), idat, idat + 4) - 4;
    const uint8_t empty[] = {0, 0, 0, 0, 'I', 'D', 'A', 'T', 0x35, 0xaf, 0x06, 0x1e};
    for (int copies = 0; copies < 2; ++copies) at = png.insert(at, empty, empty + sizeof empty);
    Image back;
    ASSERT_TRUE(DecodeImage(png.data(), png.size(), back, &error)) << error;
    EXPECT_EQ(back.pixels, Quadrants().pixels);
}

TEST(RenderImage, BadFilesGiveErrorsNamingTheFile) {
    Image img;
    std::string error;
    EXPECT_FALSE(LoadImageFile("/no/such/picture.png", img, &error));
    EXPECT_EQ(error, "/no/such/picture.png: cannot read the file: No such file or directory");

    const test_support::TempFolder folder("image");
    std::string path = (folder.dir() / "garbage.png").string();
    std::ofstream(path) << "this is not a png";
    EXPECT_FALSE(LoadImageFile(path, img, &error));
    EXPECT_EQ(error.rfind(path + ": cannot decode image", 0), 0u) << error;
    std::filesystem::remove(path);

    EXPECT_FALSE(SavePng(path, Image(), &error));
    EXPECT_EQ(error, path + ": nothing to write (empty image)");
}

// The size is in the header: a small file may claim a huge picture, and is
// refused before anything is decoded; a picture of no pixels is no picture.
TEST(RenderImage, PicturesPastThePixelLimitOrOfNoPixelsAreRefused) {
    auto header = [](uint32_t w, uint32_t h) {
        std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
        for (uint32_t v : {w, h})
            for (int shift = 24; shift >= 0; shift -= 8) png.push_back(static_cast<uint8_t>(v >> shift));
        for (uint8_t b : {8, 6, 0, 0, 0, 0, 0, 0, 0}) png.push_back(b);  // 8-bit RGBA, then a CRC
        return png;
    };
    // A bitmap the decoder makes a picture of no columns (and 34 rows) from.
    const std::vector<uint8_t> noColumns = {
        0x42, 0x4d, 0x46, 0, 0, 0, 0, 0, 0, 0, 0x36, 0, 0, 0, 0x28, 0, 0, 0, 0, 0, 0, 0, 0x22, 0, 0, 0, 0x01, 0,
        0x18, 0, 0, 0, 0, 0, 0x10, 0, 0, 0, 0x13, 0x0b, 0, 0, 0, 0, 0x01, 0, 0, 0, 0xff, 0, 0xff, 0, 0, 0,
        0xff, 0, 0, 0xff, 0xff, 0xff, 0, 0};
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* error;
    } cases[] = {
        {"16000 x 16000", header(16000, 16000), "the image is 16000 x 16000 pixels, over the limit of 16777216 pixels"},
        {"4097 x 4096", header(4097, 4096), "the image is 4097 x 4096 pixels, over the limit"},
        {"2 x 8388609", header(2, 8388609), "the image is 2 x 8388609 pixels, over the limit"},
        {"4096 x 4096", header(4096, 4096), "cannot decode image"},  // within the limit: refused for its missing data
        {"0 x 34", noColumns, "the image is 0 x 34 pixels: no picture"},
    };
    for (const Case& c : cases) {
        Image img;
        std::string error;
        EXPECT_FALSE(DecodeImage(c.bytes.data(), c.bytes.size(), img, &error));
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.what << ": " << error;
    }
}

TEST(RenderImage, PixelAccessClampsAndIgnoresOutside) {
    Image img = Quadrants();
    EXPECT_EQ(img.GetPixel(-5, -5), (Color32{255, 0, 0, 255}));
    EXPECT_EQ(img.GetPixel(9, 9), (Color32{255, 255, 255, 128}));
    img.SetPixel(2, 0, {1, 2, 3, 4});  // outside: no effect, no crash
    // 2 x 2 pixels of 4 bytes. In a row-by-row array an unchecked write at x = 2 would land on the
    // blue pixel (0, 1), which the flip below brings to (0, 0).
    EXPECT_EQ(img.pixels.size(), 16u);
    img.FlipVertically();
    EXPECT_EQ(img.GetPixel(0, 0), (Color32{0, 0, 255, 255}));
}

TEST(RenderImage, SamplingFollowsFilterAndWrap) {
    Image img = Quadrants();
    // Texel centres sit at 0.25 and 0.75.
    EXPECT_EQ(ToColor32(img.Sample(0.25f, 0.25f, FilterMode::Bilinear, WrapMode::Clamp)), (Color32{255, 0, 0, 255}));
    Color mid = img.Sample(0.5f, 0.25f, FilterMode::Bilinear, WrapMode::Clamp);
    EXPECT_NEAR(mid.r, 0.5f, 1e-3f);
    EXPECT_NEAR(mid.g, 0.5f, 1e-3f);
    EXPECT_EQ(ToColor32(img.Sample(0.49f, 0.25f, FilterMode::Point, WrapMode::Clamp)), (Color32{255, 0, 0, 255}));
    // Just past the left edge: repeat wraps to the green texel, clamp stays red.
    EXPECT_EQ(ToColor32(img.Sample(-0.25f, 0.25f, FilterMode::Point, WrapMode::Repeat)), (Color32{0, 255, 0, 255}));
    EXPECT_EQ(ToColor32(img.Sample(-0.25f, 0.25f, FilterMode::Point, WrapMode::Clamp)), (Color32{255, 0, 0, 255}));
    // Mirror folds -0.25 back to 0.25, the red texel's centre.
    EXPECT_EQ(ToColor32(img.Sample(-0.25f, 0.25f, FilterMode::Point, WrapMode::Mirror)), (Color32{255, 0, 0, 255}));
}

TEST(RenderImage, MipLevels) {
    EXPECT_EQ(MipCount(1, 1), 1);
    EXPECT_EQ(MipCount(256, 256), 9);
    // The longer side decides: 300, 150, 75, 37, 18, 9, 4, 2, 1 makes nine levels.
    EXPECT_EQ(MipCount(300, 20), 9);
    Image half = Downsample(Quadrants());
    ASSERT_EQ(half.width, 1);
    // Each colour channel is 255 in two of four pixels: 510 / 4 = 127.5, rounded to 128. Alpha is
    // 893 / 4 = 223.25.
    EXPECT_EQ(half.GetPixel(0, 0), (Color32{128, 128, 128, 223}));
    // Odd sizes round down, 5 to 2, and a side of 1 stays 1.
    Image wide = Downsample(Image(5, 1, {10, 20, 30, 40}));
    EXPECT_EQ(wide.width, 2);
    EXPECT_EQ(wide.height, 1);
}

TEST(RenderImage, ResampleKeepsTheImageUpright) {
    Image big = Resample(Quadrants(), 4, 4, FilterMode::Point);
    EXPECT_EQ(big.GetPixel(0, 0), (Color32{255, 0, 0, 255}));
    // Pixel 1 of 4 has its centre at 1.5 / 4 = 0.375, still in the first source texel; pixel 2, at
    // 0.625, is in the second.
    EXPECT_EQ(big.GetPixel(1, 1), (Color32{255, 0, 0, 255}));
    EXPECT_EQ(big.GetPixel(3, 0), (Color32{0, 255, 0, 255}));
    EXPECT_EQ(big.GetPixel(0, 3), (Color32{0, 0, 255, 255}));
    EXPECT_EQ(big.GetPixel(2, 2), (Color32{255, 255, 255, 128}));
}

TEST(RenderImage, TrilinearShrinkAveragesWhereBilinearAliases) {
    // One-pixel stripes: a bilinear 8:1 shrink lands between two texels, a
    // trilinear one reads the averaged mip level.
    Image stripes(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) stripes.SetPixel(x, y, x % 2 ? Color32{255, 255, 255, 255} : Color32{0, 0, 0, 255});
    Image tri = Resample(stripes, 2, 2, FilterMode::Trilinear);
    EXPECT_NEAR(tri.GetPixel(0, 0).r, 128, 2);
    EXPECT_NEAR(tri.GetPixel(1, 1).r, 128, 2);
    Image point = Resample(stripes, 2, 2, FilterMode::Point);
    EXPECT_TRUE(point.GetPixel(0, 0).r == 0 || point.GetPixel(0, 0).r == 255);
}

}  // namespace
}  // namespace engine
