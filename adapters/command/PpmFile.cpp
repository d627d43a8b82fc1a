/*
 * Converts between PixelBuffer, which holds its bottom row first and blue before red, and P6
 * files, which hold the top row first and red before blue. Both directions therefore walk y
 * downwards and reverse the three samples of a pixel. Decode takes the sizes and the sample offset
 * from ReadHeader, and compares the picture size and the data length before it reads a sample. A
 * bad sample found later leaves the pixels already converted in the output.
 */
#include "adapters/command/PpmFile.h"

#include <algorithm>
#include <string>

std::vector<std::uint8_t> PpmFile::Encode(const PixelBuffer& pixels) {
    // A 2 x 1 picture gets an 11-byte header, "P6", "2 1" and "255" each with a newline, and 6
    // sample bytes follow.
    const std::string header = "P6\n" + std::to_string(pixels.width) + " " + std::to_string(pixels.height) + "\n255\n";
    const std::size_t row = static_cast<std::size_t>(pixels.width) * 3;
    std::vector<std::uint8_t> file(header.size() + row * static_cast<std::size_t>(pixels.height));
    std::copy(header.begin(), header.end(), file.begin());
    std::uint8_t* to = file.data() + header.size();
    for (std::int32_t y = pixels.height - 1; y >= 0; --y) {
        const std::uint8_t* from = pixels.Pixel(0, y);
        for (std::int32_t x = 0; x < pixels.width; ++x, from += 3, to += 3) {
            to[0] = from[2];
            to[1] = from[1];
            to[2] = from[0];
        }
    }
    return file;
}

namespace {

bool Space(std::uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Skips white space and comments before a number; then reads its digits, refusing
// a value above `most`. False on anything else.
bool Number(const std::uint8_t* data, std::size_t size, std::size_t* at, std::uint32_t most, std::uint32_t* value) {
    // Works on a copy of the position, so a failed call changes neither *at nor *value.
    std::size_t i = *at;
    // At least one white-space byte or comment must come before the number, so "P612" is not read
    // as P6 with width 12.
    bool separated = false;
    while (i < size && (Space(data[i]) || data[i] == '#')) {
        separated = true;
        if (data[i] == '#') {
            while (i < size && data[i] != '\n' && data[i] != '\r') ++i;
        } else {
            ++i;
        }
    }
    if (!separated || i >= size || data[i] < '0' || data[i] > '9') return false;
    // The limit is checked after each digit, so the next step starts from at most `most`. Ten
    // times that can exceed 32 bits, hence the wider type.
    std::uint64_t number = 0;
    while (i < size && data[i] >= '0' && data[i] <= '9') {
        number = number * 10 + (data[i] - '0');
        if (number > most) return false;
        ++i;
    }
    *value = static_cast<std::uint32_t>(number);
    *at = i;
    return true;
}

}  // namespace

Status PpmFile::ReadHeader(const std::uint8_t* data, std::size_t size, Header* header) {
    if (size < 2 || data[0] != 'P' || data[1] != '6') return Status::Error("not a PPM file");
    std::size_t at = 2;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t maxValue = 0;
    // The largest std::int32_t, so the casts into Header below keep the value.
    constexpr std::uint32_t kMostSide = 0x7fffffff;
    if (!Number(data, size, &at, kMostSide, &width) || width == 0) return Status::Error("bad PPM width");
    if (!Number(data, size, &at, kMostSide, &height) || height == 0) return Status::Error("bad PPM height");
    // Zero is refused because Decode divides by this value.
    if (!Number(data, size, &at, 65535, &maxValue) || maxValue == 0) return Status::Error("bad PPM largest sample value");
    // Exactly one white-space byte ends the header; the samples follow it.
    if (at >= size || !Space(data[at])) return Status::Error("truncated PPM header");
    header->width = static_cast<std::int32_t>(width);
    header->height = static_cast<std::int32_t>(height);
    header->maxValue = maxValue;
    // The offset is at most `size`, so the subtraction in Decode cannot wrap. Later bytes are
    // samples even if they look like white space or a #.
    header->pixelOffset = at + 1;
    return Status();
}

Status PpmFile::Decode(const std::uint8_t* data, std::size_t size, const PixelBuffer& out) {
    Header header;
    Status status = ReadHeader(data, size, &header);
    if (!status.Ok()) return status;
    if (header.width != out.width || header.height != out.height) {
        return Status::Error("PPM picture is " + std::to_string(header.width) + " x " + std::to_string(header.height) +
                             ", not " + std::to_string(out.width) + " x " + std::to_string(out.height));
    }
    const std::size_t sampleBytes = header.maxValue > 255 ? 2 : 1;
    // Both sides equal the caller's picture, so the product fits.
    const std::size_t rowBytes = static_cast<std::size_t>(out.width) * 3 * sampleBytes;
    const std::size_t need = rowBytes * static_cast<std::size_t>(out.height);
    if (size - header.pixelOffset < need) return Status::Error("truncated PPM pixel data");
    const std::uint32_t maxValue = header.maxValue;
    const std::uint8_t* from = data + header.pixelOffset;
    for (std::int32_t y = out.height - 1; y >= 0; --y) {
        std::uint8_t* to = out.Pixel(0, y);
        for (std::int32_t x = 0; x < out.width; ++x, to += 3) {
            // The file gives red, green, blue, which go to indexes 2, 1 and 0.
            for (int c = 2; c >= 0; --c) {
                std::uint32_t v = *from++;
                if (sampleBytes == 2) v = (v << 8) | *from++;
                // This bound also keeps the scaled result within 255. For a largest value of 1023,
                // sample 512 gives (512 * 255 + 511) / 1023 = 128; adding half the divisor does
                // the rounding.
                if (v > maxValue) return Status::Error("PPM sample above its largest value");
                // Nearest 8-bit level; exact integers, so every machine agrees.
                to[c] = static_cast<std::uint8_t>(maxValue == 255 ? v : (v * 255 + maxValue / 2) / maxValue);
            }
        }
    }
    return Status();
}
