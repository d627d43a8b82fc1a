/*
 * Turns maps of error values into false-colour pictures. Draw flips the map into bottom-up memory
 * and calls Colour for each pixel; Ssimulacra2Map first folds several maps into one that Draw can
 * take.
 */
#include "lab/HeatMap.h"

#include <algorithm>
#include <cmath>

namespace {

// Red, green, blue at each stop.
constexpr double kColours[6][3] = {{0, 0, 0}, {0, 0, 255}, {0, 200, 0}, {255, 255, 0}, {255, 0, 0}, {255, 255, 255}};

// Clamps before rounding, so the result fits a byte; Colour keeps NaN from reaching it.
std::uint8_t Channel(double v) { return static_cast<std::uint8_t>(std::lround(v < 0 ? 0 : (v > 255 ? 255 : v))); }

}  // namespace

void HeatMap::Colour(double value, const Scale& scale, std::uint8_t bgr[3]) {
    int i = 0;
    while (i < 5 && !(value < scale.stops[i + 1])) ++i;  // NaN ends at white
    double rgb[3];
    if (i == 5 || std::isnan(value)) {
        for (int k = 0; k < 3; ++k) rgb[k] = kColours[5][k];
    } else {
        const double lo = scale.stops[i];
        // A value below the first stop gets t = 0 and so black. On kButteraugli, 1.5 lies between
        // stops 1 and 2, t = 0.5, halfway from green to yellow: (127.5, 227.5, 0), rounded to
        // (128, 228, 0).
        const double t = value <= lo ? 0.0 : (value - lo) / (scale.stops[i + 1] - lo);
        for (int k = 0; k < 3; ++k) rgb[k] = kColours[i][k] + t * (kColours[i + 1][k] - kColours[i][k]);
    }
    bgr[0] = Channel(rgb[2]);
    bgr[1] = Channel(rgb[1]);
    bgr[2] = Channel(rgb[0]);
}

void HeatMap::Draw(const std::vector<float>& values, const Scale& scale, const PixelBuffer& out) {
    for (std::int32_t row = 0; row < out.height; ++row) {
        const float* line = values.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(out.width);
        // Row 0 of the map is the top row: the picture's last memory row.
        std::uint8_t* p = out.Pixel(0, out.height - 1 - row);
        for (std::int32_t x = 0; x < out.width; ++x, p += 3) Colour(line[x], scale, p);
    }
}

std::vector<float> HeatMap::Ssimulacra2Map(const Ssimulacra2::Maps& maps) {
    // Starting from 0 means negative errors count as none; the first map sets the size for all.
    std::vector<float> combined(maps.values[0][0].size(), 0.0f);
    for (const auto& channel : maps.values)
        for (const std::vector<float>& map : channel)
            for (std::size_t i = 0; i < combined.size(); ++i) combined[i] = std::max(combined[i], map[i]);
    return combined;
}
