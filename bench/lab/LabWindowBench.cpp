// The lab window's speed and memory against their yardsticks, side by side in one run:
//   1. a slider step on the picture: the visible 1280 x 800 part computed exactly,
//   2. the same step's whole picture and all its numbers,
//      both against one `mozaro-cli IN OUT dct:50 --report` process on the same picture
//      (the coded result and its numbers, as the window's step gives them);
//   3. a zoomed repaint (8x, with the grid) of a 1280 x 800 compare view against the
//      main window's 1:1 repaint of a viewport of the same size;
//   4. opening the picture as PNG up to the first paint, against Qt's own QImageReader
//      read of that file;
//   5. (--memory, run as its own process by the others) the peak resident memory with
//      the picture, a session of steps, the live result, its numbers, a difference
//      picture and the rate-distortion sweep, in bytes per pixel.
// Usage: lab_window_bench PHOTO.bmp [RUNS]   (make one with bench/make_photo)
// The host's share of the CPU time while it ran (steal in /proc/stat) is printed with
// the figures: on a shared virtual machine it slows the many-threaded window work more
// than the yardstick and so moves the ratios.

#include <QApplication>
#include <QImage>
#include <QImageReader>
#include <QScrollBar>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/Resource.h"
#include "bench/view/FixedOpenUi.h"
#include "core/HugePages.h"
#include "core/LargeBuffers.h"
#include "lab/Sweep.h"
#include "lab/session/BlockRateTally.h"
#include "lab/session/LabMeasures.h"
#include "lab/session/LabSession.h"
#include "lab/session/PreviewRun.h"
#include "lab/window/ChartPanel.h"
#include "lab/window/CompareView.h"
#include "lab/window/LabPictureFile.h"
#include "platform/framework/UiProvider.h"
#include "view/CMozaroView.h"
#include "view/PictureState.h"

namespace {

using Clock = std::chrono::steady_clock;

// Reads a steady clock, so a change of the system time during a run can't distort the result.
double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// Sorts its own copy, so the caller's list keeps its order. With an even count it takes the upper
// of the two middle values: of four times, the third smallest. The list must not be empty.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The centre 1280 x 800 of the picture, in memory coordinates.
RegionCoding::Rect Centre(const PixelBuffer& p) {
    // A 6000 x 4000 picture gives left 2360, top 1600, size 1280 x 800. A side shorter than the
    // window starts at 0 and is taken whole, so the rectangle stays inside the picture.
    return RegionCoding::Rect{std::max(0, p.width / 2 - 640), std::max(0, p.height / 2 - 400), std::min(1280, p.width),
                              std::min(800, p.height)};
}

// The CPU time of all processors so far and the host's part of it, in ticks.
struct CpuTicks {
    unsigned long long total = 0;
    unsigned long long steal = 0;
};

CpuTicks ReadCpuTicks() {
    std::ifstream stat("/proc/stat");
    std::string cpu;
    CpuTicks t;
    unsigned long long field = 0;
    stat >> cpu;
    for (int i = 0; i < 8 && stat >> field; ++i) {
        t.total += field;
        if (i == 7) t.steal = field;
    }
    return t;
}

// Linux reports ru_maxrss in kilobytes, hence the factor 1024. It is the highest value in the
// process's life and doesn't fall when memory is freed.
long PeakBytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss * 1024L;
}

// Prints one number and nothing else on standard output, because the parent process parses it with
// fscanf. If the picture can't be loaded it prints nothing there and returns 1.
int Memory(const char* path) {
    LabPictureFile::Loaded loaded = LabPictureFile::Load(QString::fromLocal8Bit(path));
    if (!loaded.bitmap) return 1;
    const double pixels = double(loaded.bitmap->Width()) * loaded.bitmap->Height();
    LabSession session(std::move(loaded.bitmap));
    const PixelBuffer& original = session.Original();
    auto result = Bitmap::Create(original.width, original.height);
    auto diff = Bitmap::Create(original.width, original.height);
    std::atomic<bool> cancel{false};
    for (const LabStep& step : {LabStep{LabStep::Codec::Cosine, 50}, LabStep{LabStep::Codec::Wavelet, 40},
                                LabStep{LabStep::Codec::Cosine, 30}}) {
        // cancel stays false throughout, so no step here is cut short as the visible-part timing
        // in main is.
        PreviewRun::Run(session, step, Centre(original), result->Pixels(), cancel, {}, session.Threads());
        LabMeasures::Measure(original, result->Pixels(), session.Current(),
                             step.codec == LabStep::Codec::Wavelet ? session.WaveletPlanes() : nullptr, step,
                             session.Threads());
        session.Apply(step);
    }
    LabMeasures::Difference(original, result->Pixels(), LabMeasures::DiffMode::Ssim, 1, diff->Pixels(),
                            session.Threads());
    std::vector<SweepPoint> points;
    Sweep::Options options;
    options.qualities = ChartPanel::SweepQualities();
    // Half the session's threads, but at least one: 8 gives 4, and 1 gives 1 where plain division
    // would give 0.
    options.threads = std::max(1, session.Threads() / 2);
    Sweep::Run(original, options, &points);
    std::printf("%.1f\n", double(PeakBytes()) / pixels);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    LargeBuffers::SetLargeBufferHook(&AdviseHugePages);
    QApplication app(argc, argv);
    if (argc >= 3 && std::string(argv[1]) == "--memory") return Memory(argv[2]);
    if (argc < 2) {
        std::fprintf(stderr, "usage: lab_window_bench PHOTO.bmp [RUNS]\n");
        return 2;
    }
    const std::string bmp = argv[1];
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    QTemporaryDir scratch;
    const std::string out = scratch.filePath("out.bmp").toStdString();

    LabPictureFile::Loaded loaded = LabPictureFile::Load(QString::fromStdString(bmp));
    if (!loaded.bitmap) {
        std::fprintf(stderr, "cannot read %s\n", bmp.c_str());
        return 1;
    }
    const double megapixels = double(loaded.bitmap->Width()) * loaded.bitmap->Height() / 1e6;
    LabSession session(std::move(loaded.bitmap));
    const PixelBuffer& original = session.Original();
    auto result = Bitmap::Create(original.width, original.height);

    std::vector<double> cli, visible, whole, zoomed, plain, open, reader;
    const std::string command = std::string(MOZARO_CLI_PATH) + " " + bmp + " " + out + " dct:50 --report >/dev/null";
    const CpuTicks ticksBefore = ReadCpuTicks();
    for (int r = 0; r < runs; ++r) {
        auto t = Clock::now();
        if (std::system(command.c_str()) != 0) return 1;
        cli.push_back(Seconds(t));

        // A slider step: quality 50 then 51, the visible part first.
        const LabStep step{LabStep::Codec::Cosine, 50 + r % 2};
        std::atomic<bool> cancel{false};
        PreviewRun::Hooks hooks;
        t = Clock::now();
        hooks.visibleDone = [&] {
            visible.push_back(Seconds(t));
            cancel = true;
        };
        PreviewRun::Run(session, step, Centre(original), result->Pixels(), cancel, hooks, session.Threads());
        cancel = false;
        t = Clock::now();
        // As the window's worker does: the rate estimate counted from the pieces.
        BlockRateTally tally;
        PreviewRun::Run(session, step, Centre(original), result->Pixels(), cancel, {}, session.Threads(), &tally);
        LabMeasures::Measure(original, result->Pixels(), session.Current(), nullptr, step, session.Threads(), &tally);
        whole.push_back(Seconds(t));
    }

    {
        CompareView view;
        view.resize(1280, 800);
        view.SetPictures(original, result->Pixels());
        view.SetGrid(true, 8);
        view.SetZoom(8.0);
        QImage target(1280, 800, QImage::Format_RGB32);
        for (int r = 0; r < runs * 10; ++r) {
            const auto t = Clock::now();
            view.render(&target);
            zoomed.push_back(Seconds(t));
        }
        CMozaroView main;
        main.resize(1400, 1000);
        main.show();
        main.OnInitialUpdate();
        QApplication::processEvents();
        main.resize(QSize(1280, 800) + (main.size() - main.viewport()->size()));
        FixedOpenUi ui;
        ui.path = QString::fromStdString(bmp);
        UiProvider::Install(&ui);
        main.OnCommand(ID_FILE_OPEN);
        UiProvider::Install(nullptr);
        main.horizontalScrollBar()->setValue(main.horizontalScrollBar()->maximum() / 2);
        main.verticalScrollBar()->setValue(main.verticalScrollBar()->maximum() / 2);
        QApplication::processEvents();
        for (int r = 0; r < runs * 10; ++r) {
            const auto t = Clock::now();
            main.viewport()->repaint();
            plain.push_back(Seconds(t));
        }
    }

    const QString png = scratch.filePath("photo.png");
    {
        QImage image(original.width, original.height, QImage::Format_BGR888);
        for (int row = 0; row < original.height; ++row)
            std::copy_n(original.Pixel(0, original.height - 1 - row), original.width * 3, image.scanLine(row));
        image.save(png, "PNG", 50);
    }
    QImageReader::setAllocationLimit(0);
    for (int r = 0; r < runs; ++r) {
        auto t = Clock::now();
        QImageReader qtReader(png);
        const QImage read = qtReader.read();
        reader.push_back(Seconds(t));
        t = Clock::now();
        LabPictureFile::Loaded p = LabPictureFile::Load(png);
        LabSession opened(std::move(p.bitmap));
        CompareView view;
        view.resize(1280, 800);
        view.SetPictures(opened.Original(), opened.Current());
        QImage target(1280, 800, QImage::Format_RGB32);
        view.render(&target);
        open.push_back(Seconds(t));
    }

    const std::string memoryCommand = std::string(argv[0]) + " --memory " + bmp;
    std::FILE* child = popen(memoryCommand.c_str(), "r");
    double bytesPerPixel = 0;
    if (child != nullptr) {
        if (std::fscanf(child, "%lf", &bytesPerPixel) != 1) bytesPerPixel = 0;
        pclose(child);
    }

    const CpuTicks ticksAfter = ReadCpuTicks();
    const double ticks = double(ticksAfter.total - ticksBefore.total);
    const double steal = ticks > 0 ? 100.0 * double(ticksAfter.steal - ticksBefore.steal) / ticks : 0.0;
    std::printf("picture: %.1f MP, %d runs (medians), %d threads; host steal %.1f %% of the CPU time\n", megapixels,
                runs, session.Threads(), steal);
    std::printf("%-58s %9s %9s %8s %8s\n", "what", "seconds", "yardstick", "ratio", "target");
    auto row = [](const char* what, double s, double base, const char* target) {
        std::printf("%-58s %9.4f %9.4f %8.3f %8s\n", what, s, base, s / base, target);
    };
    row("slider step, visible 1280 x 800 vs cli dct:50 --report", Median(visible), Median(cli), "<= 0.05");
    row("slider step, whole + numbers vs cli dct:50 --report", Median(whole), Median(cli), "<= 0.60");
    row("8x repaint with grid, 1280 x 800 vs main view 1:1", Median(zoomed), Median(plain), "<= 3");
    row("open PNG to first paint vs QImageReader read", Median(open), Median(reader), "<= 1.2");
    std::printf("%-58s %9.1f %29s\n", "peak memory, bytes per pixel (session, steps, sweep)", bytesPerPixel, "<= 60");
    return 0;
}
