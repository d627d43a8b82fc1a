/*
 * Fills each output pixel by one of two paths: the SSIM mode looks up a window score in a smaller
 * map, while the other two modes turn channel differences into bytes one by one.
 */
#include "lab/DiffPicture.h"

#include <cmath>
#include <vector>

#include "core/CodecExecution.h"
#include "lab/Ssim.h"

namespace {

std::uint8_t Clamp(double v) {
    const double r = std::round(v);
    return static_cast<std::uint8_t>(r < 0.0 ? 0.0 : (r > 255.0 ? 255.0 : r));
}

}  // namespace

void DiffPicture::Make(const PixelBuffer& a, const PixelBuffer& b, Mode mode, double gain, const PixelBuffer& out,
                       int threads) {
    if (mode == Mode::Ssim) {
        const std::vector<double> map =
            Ssim::Map(a, b, Ssim::Channel::Y, threads, CodecExecution::SimdFromEnvironment());
        // The map holds just the positions where the whole window fits: a picture 100 wide gives n
        // = 90 columns for a window of 11. n is also the map's row stride.
        const int n = a.width - 2 * (Ssim::kWindow / 2);
        const int rows = a.height - 2 * (Ssim::kWindow / 2);
        for (int y = 0; y < a.height; ++y) {
            int my = y - Ssim::kWindow / 2;
            my = my < 0 ? 0 : (my >= rows ? rows - 1 : my);
            for (int x = 0; x < a.width; ++x) {
                int mx = x - Ssim::kWindow / 2;
                mx = mx < 0 ? 0 : (mx >= n ? n - 1 : mx);
                const double s = map[static_cast<std::size_t>(my) * n + mx];
                const std::uint8_t grey = Clamp(255.0 * (s > 0.0 ? s : 0.0));
                std::uint8_t* p = out.Pixel(x, y);
                p[0] = p[1] = p[2] = grey;
            }
        }
        return;
    }
    for (int y = 0; y < a.height; ++y) {
        const std::uint8_t* pa = a.Pixel(0, y);
        const std::uint8_t* pb = b.Pixel(0, y);
        std::uint8_t* po = out.Pixel(0, y);
        for (int i = 0; i < 3 * a.width; ++i) {
            const int d = static_cast<int>(pb[i]) - static_cast<int>(pa[i]);
            // Clamp rounds first and then limits: in signed mode with gain 1, d = -200 gives -72
            // and is stored as 0.
            po[i] = mode == Mode::Abs ? Clamp(std::fabs(static_cast<double>(d)) * gain) : Clamp(128.0 + d * gain);
        }
    }
}
