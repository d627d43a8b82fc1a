// Writes a photograph-like 24-bit BMP, rendered procedurally: a sky with soft clouds
// and a low sun, two ranges of hills, a lake with a rippled reflection, a meadow with
// fine grass texture and a row of trees, plus a little sensor noise. It stands in for
// a photograph in the benchmarks and in the README's sweep chart: smooth gradients,
// sharp edges and fine texture side by side, free of any rights.
//
//   make_photo OUTPUT.bmp [WIDTH HEIGHT [SCENE]]      (default 3000 x 2000, scene 0)
//
// SCENE (0..9999) varies the view for a set of different pictures: the horizon, the
// sun, the hills' and clouds' shapes and the textures. Scene 0 is the picture the
// benchmarks and the README have always used.
//
// Standalone on purpose, like make_chart: it does not use the program's BMP code.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/BmpFileHeader.h"

namespace {

std::uint32_t Hash(std::int32_t x, std::int32_t y, std::uint32_t seed) {
    std::uint32_t h =
        static_cast<std::uint32_t>(x) * 0x8da6b343u ^ static_cast<std::uint32_t>(y) * 0xd8163841u ^ seed * 0xcb1ab31fu;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return h;
}

// Smooth value noise in 0..1.
double Noise(double x, double y, std::uint32_t seed) {
    const double fx = std::floor(x);
    const double fy = std::floor(y);
    const auto ix = static_cast<std::int32_t>(fx);
    const auto iy = static_cast<std::int32_t>(fy);
    double tx = x - fx;
    double ty = y - fy;
    tx = tx * tx * (3 - 2 * tx);
    ty = ty * ty * (3 - 2 * ty);
    auto v = [&](int dx, int dy) { return (Hash(ix + dx, iy + dy, seed) & 0xFFFFFF) / 16777215.0; };
    const double a = v(0, 0) + (v(1, 0) - v(0, 0)) * tx;
    const double b = v(0, 1) + (v(1, 1) - v(0, 1)) * tx;
    return a + (b - a) * ty;
}

double Fbm(double x, double y, int octaves, std::uint32_t seed) {
    double sum = 0;
    double amp = 0.5;
    double norm = 0;
    for (int o = 0; o < octaves; ++o) {
        sum += amp * Noise(x, y, seed + o * 101);
        norm += amp;
        x *= 2.03;
        y *= 2.03;
        amp *= 0.5;
    }
    return sum / norm;
}

struct Rgb {
    double r, g, b;
};

Rgb Mix(Rgb a, Rgb b, double t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }

double Clamp01(double v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

// What makes one scene differ from another; scene 0's values are those of the
// original picture (no shift, no seed offset).
struct Look {
    std::uint32_t seed = 0;   // added to every noise seed
    double shift = 0.0;       // added to u in every noise field
    double horizon = 0.55;
    double sunAt = 0.72;      // of the width
    double sunV = 0.33;
    int trees = 9;
    double treeStart = 0.06;   // of the height, as the trees' spacing
    double treeSpacing = 0.105;
};

Look LookOf(int scene) {
    Look look;
    if (scene == 0) return look;
    const auto frac = [&](std::uint32_t salt) { return (Hash(scene, 0, salt) & 0xFFFF) / 65535.0; };
    look.seed = static_cast<std::uint32_t>(scene) * 1009u;
    look.shift = 17.0 * frac(1);
    look.horizon = 0.47 + 0.16 * frac(2);
    look.sunAt = 0.1 + 0.8 * frac(3);
    look.sunV = 0.15 + 0.22 * frac(4);
    look.trees = 3 + static_cast<int>(Hash(scene, 0, 5) % 9);
    look.treeStart = 0.3 * frac(6);
    look.treeSpacing = 0.07 + 0.12 * frac(7);
    return look;
}

// The scene at (u, v): u from 0 (left) to aspect, v from 0 (top) to 1.
Rgb Scene(double u, double v, double aspect, double px, const Look& look) {
    const double horizon = look.horizon;
    const std::uint32_t s = look.seed;
    // The noise fields' own coordinate.
    const double nu = u + look.shift;
    // Sky: a gradient to a warm glow round the sun, with clouds.
    const double sunU = aspect * look.sunAt;
    const double sunV = std::min(look.sunV, horizon - 0.12);
    auto sky = [&](double su, double sv) {
        Rgb c = Mix({0.35, 0.55, 0.85}, {0.95, 0.8, 0.62}, Clamp01(sv / horizon));
        const double d = std::hypot(su - sunU, sv - sunV);
        c = Mix(c, {1.0, 0.9, 0.7}, Clamp01(0.9 - d * 2.2) * 0.8);
        if (d < 0.035) c = {1.0, 0.98, 0.9};
        const double cloud = Fbm((su + look.shift) * 3.0, sv * 9.0, 6, 7 + s);
        const double amount = Clamp01((cloud - 0.52) * 3.5) * Clamp01(1.2 - sv / horizon);
        return Mix(c, {0.97, 0.95, 0.93}, amount * 0.85);
    };
    const double far = horizon - 0.09 - 0.08 * Fbm(nu * 2.5, 0.3, 6, 21 + s);
    const double nearRidge = horizon - 0.02 - 0.06 * Fbm(nu * 5.0 + 3, 0.7, 7, 33 + s);
    if (v < far) return sky(u, v);
    if (v < nearRidge) {
        const double shade = Fbm(nu * 40, v * 40, 4, 41 + s);
        return Mix({0.45, 0.52, 0.62}, {0.38, 0.45, 0.55}, shade);
    }
    if (v < horizon) {
        const double t = Fbm(nu * 60, v * 60, 5, 51 + s);
        return Mix({0.18, 0.32, 0.2}, {0.26, 0.4, 0.22}, t);
    }
    // Lake: a rippled, darkened reflection of the sky and the hills.
    const double shore = horizon + 0.16 + 0.03 * std::sin(u * 9.0) + 0.02 * Fbm(nu * 8, 2.0, 5, 61 + s);
    // Trees along the shore, in front of the lake.
    for (int k = 0; k < look.trees; ++k) {
        const double tu = aspect * (look.treeStart + look.treeSpacing * k) + 0.02 * std::sin(k * 7.1);
        const double top = shore - 0.13 - 0.05 * std::fabs(std::sin(k * 3.3));
        const double du = std::fabs(u - tu);
        if (v > top && v < shore + 0.06 && du < 0.006) return {0.25, 0.17, 0.1};  // trunk
        const double crownV = top + 0.05;
        const double crown = std::hypot(du * 1.3, (v - crownV) * 0.9);
        if (crown < 0.055 + 0.012 * Fbm(nu * 80, v * 80, 4, 80 + k + s)) {
            const double leaf = Fbm(nu * 180, v * 180, 4, 90 + k + s);
            return Mix({0.08, 0.22, 0.07}, {0.3, 0.5, 0.16}, leaf * (1.1 - (v - top) * 4));
        }
    }
    if (v < shore) {
        const double ripple = 0.004 * std::sin(v * 900.0 + 6.0 * Fbm(nu * 30, v * 200, 3, 71 + s));
        const double mv = 2 * horizon - v + ripple;
        Rgb c = mv < far ? sky(u + ripple, mv) : (mv < nearRidge ? Rgb{0.36, 0.42, 0.5} : Rgb{0.16, 0.27, 0.18});
        return Mix(c, {0.1, 0.18, 0.25}, 0.35);
    }
    // Meadow with grass texture.
    const double blade = Fbm(nu * 700, v * 90, 3, 101 + s);
    const double patch = Fbm(nu * 6, v * 6, 4, 111 + s);
    Rgb grass = Mix({0.22, 0.42, 0.12}, {0.52, 0.62, 0.22}, patch);
    grass = Mix(grass, {0.08, 0.2, 0.05}, Clamp01((blade - 0.45) * 2.0) * 0.6);
    // A few flowers.
    if (Hash(static_cast<int>(u / px / 5), static_cast<int>(v / px / 5), 123) % 97 == 0) grass = {0.92, 0.86, 0.3};
    return grass;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc != 2 && argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: make_photo OUTPUT.bmp [WIDTH HEIGHT [SCENE]]\n");
        return 2;
    }
    const int scene = argc == 5 ? std::atoi(argv[4]) : 0;
    if (scene < 0 || scene > 9999) {
        std::fprintf(stderr, "make_photo: scene must be 0..9999\n");
        return 2;
    }
    const Look look = LookOf(scene);
    const int width = argc >= 4 ? std::atoi(argv[2]) : 3000;
    const int height = argc >= 4 ? std::atoi(argv[3]) : 2000;
    if (width < 8 || height < 8 || width > 30000 || height > 30000) {
        std::fprintf(stderr, "make_photo: width and height must be 8..30000\n");
        return 2;
    }
    const std::uint32_t stride = BmpFileHeader::Stride(width);
    std::FILE* f = std::fopen(argv[1], "wb");
    if (f == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    const std::vector<std::uint8_t> header = BmpFileHeader::Bytes(width, height);
    bool ok = std::fwrite(header.data(), 1, header.size(), f) == header.size();
    const double aspect = static_cast<double>(width) / height;
    const double px = 1.0 / height;
    std::vector<std::uint8_t> row(stride, 0);
    for (int memoryRow = 0; ok && memoryRow < height; ++memoryRow) {
        const int y = height - 1 - memoryRow;  // rows are stored bottom-up
        for (int x = 0; x < width; ++x) {
            // 2 x 2 supersampling softens the edges as a lens would.
            Rgb c{0, 0, 0};
            for (int s = 0; s < 4; ++s) {
                const Rgb e = Scene((x + 0.25 + 0.5 * (s & 1)) * px, (y + 0.25 + 0.5 * (s >> 1)) * px, aspect, px, look);
                c = {c.r + e.r / 4, c.g + e.g / 4, c.b + e.b / 4};
            }
            const double grain = ((Hash(x, y, 999) & 0xFF) / 255.0 - 0.5) * 0.025;
            const double rgb[3] = {c.b + grain, c.g + grain, c.r + grain};
            for (int k = 0; k < 3; ++k)
                row[3 * x + k] = static_cast<std::uint8_t>(std::lround(Clamp01(rgb[k]) * 255.0));
        }
        ok = std::fwrite(row.data(), 1, stride, f) == stride;
    }
    if (std::fclose(f) != 0) ok = false;
    if (!ok) {
        std::fprintf(stderr, "make_photo: %s: write failed\n", argv[1]);
        return 1;
    }
    return 0;
}
