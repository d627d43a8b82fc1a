/*
 * Measures how large a picture becomes as a PNG by encoding it fully in memory and returning the
 * byte count. The pixels are first copied into a top-down RGB buffer, then libpng passes its
 * output to a callback that collects it in a vector. Failures in libpng surface as
 * std::runtime_error.
 */
#include "bench/coding/PngSize.h"

#include <png.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace {

// libpng calls this with each piece of output; the io pointer is the vector registered by
// png_set_write_fn.
void Append(png_structp png, png_bytep data, png_size_t size) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + size);
}

// Nothing is buffered outside the vector, so there is nothing to flush.
void Flush(png_structp) {}

}  // namespace

std::size_t PngSize(const PixelBuffer& pixels) {
    // PNG rows run top-down in red, green, blue; the buffer's bottom-up in blue, green, red.
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(pixels.width) * 3 * pixels.height);
    // These pointers refer into rgb, which must therefore keep its size until the image is
    // written.
    std::vector<png_bytep> rows(static_cast<std::size_t>(pixels.height));
    for (std::int32_t y = 0; y < pixels.height; ++y) {
        std::uint8_t* row = rgb.data() + static_cast<std::size_t>(y) * pixels.width * 3;
        const std::uint8_t* source = pixels.Pixel(0, pixels.height - 1 - y);
        for (std::int32_t x = 0; x < pixels.width; ++x) {
            row[3 * x] = source[3 * x + 2];
            row[3 * x + 1] = source[3 * x + 1];
            row[3 * x + 2] = source[3 * x];
        }
        rows[static_cast<std::size_t>(y)] = row;
    }
    std::vector<std::uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) throw std::runtime_error("libpng: out of memory");
    // No error callback is installed, so libpng reports an error by jumping back here with a
    // nonzero result.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("libpng failed");
    }
    png_set_write_fn(png, &out, Append, Flush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(pixels.width), static_cast<png_uint_32>(pixels.height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_rows(png, info, rows.data());
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out.size();
}
