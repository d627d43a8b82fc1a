/*
 * Turns a set of header fields, masks, palette and raw pixel bytes into the bytes of a BMP file in
 * memory. A caller changes the fields it cares about and calls Build, which writes them in file
 * order without checking them against each other, so inconsistent files can be made too.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Builds small BMP files byte by byte for the reader's tests.
struct BmpBytes {
    std::int32_t width = 1;
    std::int32_t height = 1;
    std::uint16_t planes = 1;
    std::uint16_t bitCount = 24;
    std::uint32_t compression = 0;
    std::uint32_t headerSize = 40;         // 12 writes an OS/2 1.x core header
    std::vector<std::uint32_t> masks{};    // written after a 40-byte header, or inside a longer one
    std::vector<std::uint32_t> palette{};  // 0x00RRGGBB; 3 bytes each with a 12-byte header
    // Written as given, not derived from palette.size(); a 12-byte header has no place for it.
    std::uint32_t colorsUsed = 0;
    std::vector<std::uint8_t> pixels{};  // raw file pixel bytes
    std::int64_t pixelOffset = -1;       // -1: right after the palette

    std::vector<std::uint8_t> Build() const
    {
        std::vector<std::uint8_t> out;
        auto put16 = [&](std::uint32_t v) {
            out.push_back(static_cast<std::uint8_t>(v));
            out.push_back(static_cast<std::uint8_t>(v >> 8));
        };
        // Low half first gives little-endian order: 0x12345678 becomes 78 56 34 12.
        auto put32 = [&](std::uint32_t v) {
            put16(v);
            put16(v >> 16);
        };
        const bool core = headerSize == 12;
        const std::size_t entry = core ? 3 : 4;
        // Masks count separately only after a 40-byte header; a longer headerSize already includes
        // them. With three masks and two palette entries the default offset is 14 + 40 + 12 + 8 =
        // 74.
        const std::size_t maskBytes = headerSize == 40 ? masks.size() * 4 : 0;
        const std::size_t offset = pixelOffset >= 0 ? static_cast<std::size_t>(pixelOffset)
                                                    : 14 + headerSize + maskBytes + palette.size() * entry;
        out.push_back('B');
        out.push_back('M');
        put32(static_cast<std::uint32_t>(offset + pixels.size()));
        put32(0);
        put32(static_cast<std::uint32_t>(offset));
        put32(headerSize);
        if (core) {
            put16(static_cast<std::uint32_t>(width));
            put16(static_cast<std::uint32_t>(height));
            put16(planes);
            put16(bitCount);
        } else {
            put32(static_cast<std::uint32_t>(width));
            put32(static_cast<std::uint32_t>(height));
            put16(planes);
            put16(bitCount);
            put32(compression);
            put32(static_cast<std::uint32_t>(pixels.size()));
            put32(2835);
            put32(2835);
            put32(colorsUsed);
            put32(0);
            for (std::uint32_t m : masks) {
                put32(m);
            }
            // Zero-fills the rest of a longer header: for 124 with three masks, 66 bytes are
            // written and 72 zeros bring it to 138.
            while (out.size() < 14 + headerSize) {
                out.push_back(0);
            }
        }
        for (std::uint32_t c : palette) {
            out.push_back(static_cast<std::uint8_t>(c));
            out.push_back(static_cast<std::uint8_t>(c >> 8));
            out.push_back(static_cast<std::uint8_t>(c >> 16));
            if (!core) {
                out.push_back(0);
            }
        }
        // Fills the gap before a later pixelOffset. An offset below the current size adds nothing,
        // so the pixels still follow the palette while the header states the smaller value.
        while (out.size() < offset) {
            out.push_back(0);
        }
        out.insert(out.end(), pixels.begin(), pixels.end());
        return out;
    }
};
