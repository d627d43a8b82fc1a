// The pane grid's repaint: four panes at 8x with the codec grid, each showing its own
// picture, painted once, against one pane of the same size painted once. Both fill
// the same screen area; four panes draw four pictures' worth of clipping, grid lines
// and captions in it. Prints the medians, their ratio and the host's steal time
// (/proc/stat) over the run.
// Usage: panes_bench PHOTO.bmp [RUNS]   (make one with bench/make_photo)

#include <QApplication>
#include <QImage>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "lab/window/CompareView.h"
#include "lab/window/PaneGrid.h"
#include "platform/bitmap/BmpReader.h"

namespace {

using Clock = std::chrono::steady_clock;

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// All processors' CPU time so far and the part the host took ("steal").
struct CpuSample {
    unsigned long long total = 0;
    unsigned long long steal = 0;
};

CpuSample ReadCpu() {
    std::ifstream stat("/proc/stat");
    std::string cpu;
    unsigned long long v[8] = {};
    stat >> cpu;
    for (auto& x : v) stat >> x;
    CpuSample s;
    for (auto x : v) s.total += x;
    s.steal = v[7];
    return s;
}

// Median seconds of one paint of `widget` into a picture of its size.
double Repaint(QWidget& widget, int runs) {
    QImage target(widget.size(), QImage::Format_RGB32);
    widget.render(&target);  // warm up: the first paint lays out and caches glyphs
    std::vector<double> times;
    for (int r = 0; r < runs; ++r) {
        const auto t = Clock::now();
        widget.render(&target);
        times.push_back(std::chrono::duration<double>(Clock::now() - t).count());
    }
    return Median(times);
}

// Four copies of the picture, each a little changed, so no pane shares another's
// pixels.
std::vector<std::shared_ptr<const Bitmap>> Variants(const PixelBuffer& original) {
    std::vector<std::shared_ptr<const Bitmap>> out;
    for (int k = 0; k < PaneGrid::kMaxPanes; ++k) {
        auto b = std::make_shared<Bitmap>(original);
        for (int y = 0; y < b->Height(); y += 2) b->Pixels().Pixel(0, y)[0] ^= static_cast<std::uint8_t>(k + 1);
        out.push_back(std::move(b));
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: panes_bench PHOTO.bmp [RUNS]\n");
        return 2;
    }
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 50;
    QApplication app(argc, argv);
    auto loaded = BmpReader::LoadFile(argv[1]);
    if (!loaded.bitmap) {
        std::fprintf(stderr, "%s: %s\n", argv[1], loaded.status.Message().c_str());
        return 1;
    }
    std::shared_ptr<const Bitmap> original(std::move(loaded.bitmap));
    const auto variants = Variants(original->Pixels());
    auto grid = [&](int count) {
        auto g = std::make_unique<PaneGrid>();
        g->resize(1600, 1000);
        g->SetCount(count);
        g->SetOriginal(original, QStringLiteral("Original"));
        for (int i = 0; i < count; ++i)
            g->SetContent(i, PaneContent{variants[static_cast<std::size_t>(i)], QStringLiteral("dct:%1").arg(20 * i + 30),
                                         QStringLiteral("1.234 bpp · PSNR 34.56 dB · SSIM 0.9876")});
        g->SetGrid(true);
        g->show();
        QApplication::processEvents();
        g->View(0)->SetZoom(8.0);
        QApplication::processEvents();
        return g;
    };
    const CpuSample before = ReadCpu();
    auto four = grid(4);
    const double fourPanes = Repaint(*four, runs);
    const double fourZoom = four->View(3)->Zoom();
    four.reset();
    auto one = grid(1);
    const double onePane = Repaint(*one, runs);
    const double oneZoom = one->View(0)->Zoom();
    const CpuSample after = ReadCpu();
    const double steal = after.total > before.total
                             ? 100.0 * static_cast<double>(after.steal - before.steal) / (after.total - before.total)
                             : 0.0;
    std::printf("picture %d x %d, grid 1600 x 1000, 8x with the codec grid, %d runs\n", original->Width(),
                original->Height(), runs);
    std::printf("zoom at the end            %g (four), %g (one)\n", fourZoom, oneZoom);
    std::printf("four panes, one repaint  %.6f s\n", fourPanes);
    std::printf("one pane, one repaint    %.6f s\n", onePane);
    std::printf("ratio                    %.2f (target <= 2.5)\n", fourPanes / onePane);
    std::printf("host steal               %.1f %%\n", steal);
    return 0;
}
