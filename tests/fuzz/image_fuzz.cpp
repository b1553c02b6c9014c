// A picture file (PNG, JPEG, TGA, BMP) through the decoder every texture
// goes through: decoded within the pixel limit, or refused with one line.
#include <cstdint>
#include <string>

#include "engine/render/image.h"
#include "fuzz_contract.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    engine::Image image;
    std::string error;
    if (!engine::DecodeImage(data, size, image, &error)) {
        fuzz::ExpectOneLine(error);
        return 0;
    }
    const uint64_t pixels = static_cast<uint64_t>(image.width) * static_cast<uint64_t>(image.height);
    if (image.width <= 0 || image.height <= 0 || pixels > engine::kImagePixelLimit)
        fuzz::Broken("a picture size out of range: " + std::to_string(image.width) + " x " + std::to_string(image.height), "");
    if (image.pixels.size() != pixels * 4) fuzz::Broken("pixels that don't match the size", "");
    return 0;
}
