// How fast the view paints, opens and transforms: painting one 800 x 600 viewport
// must cost the same for a small picture and for a 100-megapixel one; opening a
// 24-megapixel picture up to its first paint, and a transform command on it up to
// the repaint, are measured as a whole. The program's huge-page advice is in force,
// as in the program.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QScrollBar>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/Resource.h"
#include "bench/view/FixedOpenUi.h"
#include "core/Bitmap.h"
#include "core/HugePages.h"
#include "core/LargeBuffers.h"
#include "platform/bitmap/BmpWriter.h"
#include "platform/framework/UiProvider.h"
#include "view/CMozaroDialog.h"
#include "view/CMozaroView.h"
#include "view/PictureState.h"

namespace {

// Answers the quality dialog with quality 50 and OK, as a user typing it would.
class QualityUi : public FixedOpenUi {
public:
    int RunModal(QDialog& dialog) override {
        auto& quality = static_cast<CMozaroDialog&>(dialog);
        quality.QualityField()->setText(QStringLiteral("50"));
        quality.OnClickedOk();
        return quality.result();
    }
};

QTemporaryDir& Scratch() {
    static QTemporaryDir dir;
    return dir;
}

// A picture file of the given size, written once per run.
QString PictureFile(int width, int height) {
    const QString path = Scratch().filePath(QStringLiteral("picture-%1x%2.bmp").arg(width).arg(height));
    if (QFile::exists(path)) return path;
    std::unique_ptr<Bitmap> picture = Bitmap::Create(width, height);
    if (!picture) return QString();
    const PixelBuffer& pixels = picture->Pixels();
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = pixels.Pixel(0, y);
        for (int x = 0; x < width * 3; ++x) row[x] = static_cast<std::uint8_t>(x * 7 + y * 3);
    }
    if (const Status saved = BmpWriter::SaveFile(QFile::encodeName(path).toStdString(), pixels); !saved.Ok()) {
        std::fprintf(stderr, "cannot write %s: %s\n", qPrintable(path), saved.Message().c_str());
        return QString();
    }
    return path;
}

// A shown view whose viewport is exactly 800 x 600.
std::unique_ptr<CMozaroView> MakeView() {
    auto view = std::make_unique<CMozaroView>();
    view->resize(900, 700);
    view->show();
    view->OnInitialUpdate();
    QApplication::processEvents();
    const QSize frame = view->size() - view->viewport()->size();
    view->resize(QSize(800, 600) + frame);
    QApplication::processEvents();
    return view;
}

void OpenInto(CMozaroView& view, const QString& path) {
    FixedOpenUi ui;
    ui.path = path;
    UiProvider::Install(&ui);
    view.OnCommand(ID_FILE_OPEN);
    UiProvider::Install(nullptr);
}

// One full repaint of the 800 x 600 viewport, scrolled to the middle of a picture
// of side x side pixels.
void BM_PaintViewport(benchmark::State& state) {
    const int side = static_cast<int>(state.range(0));
    const QString path = PictureFile(side, side);
    std::unique_ptr<CMozaroView> view = MakeView();
    OpenInto(*view, path);
    if (!g_pMemDC) {
        state.SkipWithError("the picture did not open");
        return;
    }
    if (view->viewport()->size() != QSize(800, 600)) {
        state.SkipWithError("the viewport is not 800 x 600");
        return;
    }
    view->horizontalScrollBar()->setValue(view->horizontalScrollBar()->maximum() / 2);
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum() / 2);
    QApplication::processEvents();
    for (auto _ : state) view->viewport()->repaint();
    state.SetItemsProcessed(state.iterations() * 800 * 600);
    state.counters["picture_megapixels"] = double(side) * side / 1e6;
}
BENCHMARK(BM_PaintViewport)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// Scrolling down by one line step: only the uncovered strip is painted.
void BM_ScrollOneLine(benchmark::State& state) {
    const QString path = PictureFile(10000, 10000);
    std::unique_ptr<CMozaroView> view = MakeView();
    OpenInto(*view, path);
    if (!g_pMemDC) {
        state.SkipWithError("the picture did not open");
        return;
    }
    QScrollBar* v = view->verticalScrollBar();
    v->setValue(0);
    QApplication::processEvents();
    for (auto _ : state) {
        v->setValue(v->value() + v->singleStep() < v->maximum() ? v->value() + v->singleStep() : 0);
        view->viewport()->repaint(view->viewport()->rect().adjusted(0, 600 - v->singleStep(), 0, 0));
    }
}
BENCHMARK(BM_ScrollOneLine)->Unit(benchmark::kMillisecond);

// File > Open of a 6000 x 4000 picture up to its first paint: loading, building
// both codecs (the wavelet codec copies the pixels) and the synchronous repaint.
void BM_OpenToFirstPaint(benchmark::State& state) {
    const QString path = PictureFile(6000, 4000);
    std::unique_ptr<CMozaroView> view = MakeView();
    for (auto _ : state) {
        OpenInto(*view, path);
        if (!g_pMemDC) {
            state.SkipWithError("the picture did not open");
            return;
        }
    }
}
BENCHMARK(BM_OpenToFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(5);

// A transform command at quality 50 on a freshly opened 6000 x 4000 picture, from the
// command to the end of the repaint that shows its result: Arg 0 the block codec, 1
// the wavelet codec. The picture is opened again, untimed, before every command: a
// second wavelet step at the same quality changes nothing and would only measure
// the write-back.
void BM_TransformToRepaint(benchmark::State& state) {
    const QString path = PictureFile(6000, 4000);
    std::unique_ptr<CMozaroView> view = MakeView();
    const int command = state.range(0) == 0 ? ID_TRANSFORM_COSINE : ID_TRANSFORM_WAVELET;
    QualityUi ui;
    ui.path = path;
    UiProvider::Install(&ui);
    for (auto _ : state) {
        state.PauseTiming();
        view->OnCommand(ID_FILE_OPEN);
        const bool opened = g_pMemDC != nullptr;
        state.ResumeTiming();
        if (!opened) {
            state.SkipWithError("the picture did not open");
            break;
        }
        view->OnCommand(command);
    }
    UiProvider::Install(nullptr);
    state.SetLabel(state.range(0) == 0 ? "dct:50" : "wavelet:50");
}
BENCHMARK(BM_TransformToRepaint)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(15);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    LargeBuffers::SetLargeBufferHook(&AdviseHugePages);  // as the program's main() does
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
