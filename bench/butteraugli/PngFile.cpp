/*
 * Copies the picture into a packed RGB array in PNG row order, then gives libpng one pointer per
 * row and lets it write the file in a single call.
 */
#include "bench/butteraugli/PngFile.h"

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <vector>

bool WritePngFile(const std::string& path, const PixelBuffer& pixels) {
    // PNG rows run top-down in red, green, blue; the buffer's bottom-up in blue, green, red.
    const std::size_t width = static_cast<std::size_t>(pixels.width);
    std::vector<std::uint8_t> rgb(width * 3 * static_cast<std::size_t>(pixels.height));
    // These point into rgb, which must keep its storage until png_write_png returns.
    std::vector<png_bytep> rows(static_cast<std::size_t>(pixels.height));
    for (std::int32_t y = 0; y < pixels.height; ++y) {
        std::uint8_t* row = rgb.data() + static_cast<std::size_t>(y) * width * 3;
        // With a height of 4, output row 0 reads buffer row 3 and output row 3 reads row 0.
        const std::uint8_t* source = pixels.Pixel(0, pixels.height - 1 - y);
        for (std::size_t x = 0; x < width; ++x) {
            row[3 * x] = source[3 * x + 2];
            row[3 * x + 1] = source[3 * x + 1];
            row[3 * x + 2] = source[3 * x];
        }
        rows[static_cast<std::size_t>(y)] = row;
    }
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    // libpng reports errors by jumping back here, so a failure in a later png_ call also ends in
    // this clean-up. The null test comes first because png_jmpbuf needs a valid png.
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(pixels.width), static_cast<png_uint_32>(pixels.height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 1);
    png_set_rows(png, info, rows.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    // Buffered bytes may reach the disk only now, so a failed close counts as a failed write.
    return std::fclose(file) == 0;
}
