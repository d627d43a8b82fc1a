#pragma once

// The test chart's pattern, shared by bench/make_chart and the codec benchmarks:
// colour bars, smooth gradients, hard edges at several spacings, fine lines and a
// little noise, so both codecs and a JPEG coder meet what a photograph has.

#include <cstdint>

namespace ChartPattern {

inline std::uint8_t Clamp(int v) { return static_cast<std::uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

// Colour of the chart at column x of picture row y (row 0 at the top).
inline void Colour(int x, int y, int width, int height, std::uint32_t noise, int rgb[3]) {
    const int band = y * 4 / height;
    if (band == 0) {
        // Eight colour bars, each with a vertical brightness ramp.
        static const int bars[8][3] = {{255, 255, 255}, {255, 255, 0}, {0, 255, 255}, {0, 255, 0},
                                       {255, 0, 255},   {255, 0, 0},   {0, 0, 255},   {40, 40, 40}};
        const int* bar = bars[x * 8 / width];
        const int ramp = 128 + (y % (height / 4)) * 127 / (height / 4);
        for (int k = 0; k < 3; ++k) rgb[k] = bar[k] * ramp / 255;
    } else if (band == 1) {
        // Smooth gradients in three directions.
        rgb[0] = x * 255 / width;
        rgb[1] = (y - height / 4) * 255 / (height / 4);
        rgb[2] = (x + y) % 512 < 256 ? (x + y) % 256 : 255 - (x + y) % 256;
    } else if (band == 2) {
        // Checkerboards whose square size grows from 1 to 64 pixels across the width.
        const int size = 1 << (x * 7 / width);
        const bool dark = ((x / size) + (y / size)) % 2 != 0;
        rgb[0] = rgb[1] = rgb[2] = dark ? 30 : 220;
        if ((x / 97) % 3 == 1) rgb[2] = dark ? 200 : 60;
    } else {
        // Photograph-like texture: soft blobs and fine diagonal lines.
        const int cx = x % 400 - 200;
        const int cy = y % 300 - 150;
        const int blob = 255 - (cx * cx + cy * cy) / 180;
        rgb[0] = blob;
        rgb[1] = (x * 3 + y) % 200;
        rgb[2] = ((x - y) % 11 == 0) ? 250 : 90 + (y % 160);
    }
    const int n = static_cast<int>(noise % 17) - 8;
    for (int k = 0; k < 3; ++k) rgb[k] += n;
}

// Fills one memory row (blue, green, red bytes) of a bottom-up picture; `noise` is the
// generator state, carried from row to row.
inline void FillRow(std::uint8_t* row, int memoryRow, int width, int height, std::uint32_t& noise) {
    const int y = height - 1 - memoryRow;
    for (int x = 0; x < width; ++x) {
        noise = noise * 1664525u + 1013904223u;
        int rgb[3];
        Colour(x, y, width, height, noise >> 16, rgb);
        row[3 * x + 0] = Clamp(rgb[2]);
        row[3 * x + 1] = Clamp(rgb[1]);
        row[3 * x + 2] = Clamp(rgb[0]);
    }
}

}  // namespace ChartPattern
