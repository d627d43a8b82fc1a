#include "view/CMozaroView.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QLayout>
#include <QPaintEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QScrollBar>
#include <QSettings>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QStyle>
#include <QToolBar>

#include <algorithm>
#include <new>

#include "codec/CodecRun.h"
#include "codec/PictureMemory.h"
#include "core/CodecExecution.h"
#include "platform/bitmap/BmpReader.h"
#include "platform/framework/FrameworkStrings.h"
#include "platform/framework/SharedPrinter.h"
#include "platform/framework/StringTable.h"
#include "platform/framework/UiProvider.h"
#include "view/CMozaroDialog.h"
#include "view/PictureState.h"
#include "view/ViewIds.h"
#include "view/ViewSettings.h"

// Defined in this order so that, should they outlive the view, the codecs go before
// the pixels they borrow.
std::unique_ptr<Bitmap> g_pMemDC;
std::unique_ptr<CBlockCodec> g_pBlockCodec;
std::unique_ptr<CWaveletCodec> g_pWaveletCodec;

namespace {

void ReleasePicture() {
    g_pBlockCodec.reset();
    g_pWaveletCodec.reset();
    g_pMemDC.reset();
}

// The wait cursor for as long as an open or a transform runs.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// True when the printer can take a job without the user choosing one first: a
// printer of the system, or a file to print into.
bool CanPrintDirectly(const QPrinter& printer) {
    if (printer.outputFormat() == QPrinter::PdfFormat) return !printer.outputFileName().isEmpty();
    return printer.isValid() && !printer.printerName().isEmpty();
}

// The print preview's prompts, shown in a status line of its own (the preview is a
// window apart from the main frame and its status bar).
class PreviewPrompts final : public QObject {
public:
    PreviewPrompts(QDialog& dialog, QStatusBar& bar) : QObject(&dialog), m_bar(bar) { dialog.installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::StatusTip) {
            m_bar.showMessage(static_cast<QStatusTipEvent*>(event)->tip());
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QStatusBar& m_bar;
};

// The preview's close command at the end of its toolbar, with the prompt and tool
// tip of string AFX_IDS_PREVIEW_CLOSE; it ends the preview as Esc does.
void AddPreviewClose(QPrintPreviewDialog& dialog, const StringTable* strings) {
    auto* toolBar = dialog.findChild<QToolBar*>();
    if (!toolBar) return;
    const QString prompt = strings ? strings->Prompt(AFX_IDS_PREVIEW_CLOSE) : QString();
    const QString toolTip = strings ? strings->ToolTip(AFX_IDS_PREVIEW_CLOSE) : QString();
    toolBar->addSeparator();
    QAction* close = toolBar->addAction(dialog.style()->standardIcon(QStyle::SP_DialogCloseButton), toolTip);
    close->setObjectName(QStringLiteral("AFX_ID_PREVIEW_CLOSE"));
    close->setStatusTip(prompt);
    close->setToolTip(toolTip);
    QObject::connect(close, &QAction::triggered, &dialog, &QDialog::reject);
    if (auto* layout = dialog.layout()) {
        auto* bar = new QStatusBar(&dialog);
        bar->setSizeGripEnabled(false);
        layout->addWidget(bar);
        new PreviewPrompts(dialog, *bar);
    }
}

}  // namespace

CMozaroView::CMozaroView(QWidget* parent) : QAbstractScrollArea(parent) {
    setObjectName(QStringLiteral("CMozaroView"));
    UpdateScrollBars();
}

CMozaroView::~CMozaroView() { ReleasePicture(); }

void CMozaroView::OnInitialUpdate() {
    SetScrollSizes(QSize(100, 100));
    viewport()->update();
}

const CommandTable<CMozaroView>& CMozaroView::CommandHandlers() {
    // clang-format off
    static constexpr CommandRow<CMozaroView> kRows[] = {
        {ID_FILE_OPEN, &CMozaroView::OnFileOpen},
        {ID_FILE_PRINT, &CMozaroView::OnFilePrint},
        {ID_FILE_PRINT_DIRECT, &CMozaroView::OnFilePrintDirect},
        {ID_FILE_PRINT_PREVIEW, &CMozaroView::OnFilePrintPreview},
        {ID_TRANSFORM_COSINE, &CMozaroView::OnTransformCosine},
        {ID_TRANSFORM_WAVELET, &CMozaroView::OnTransformWavelet},
    };
    // clang-format on
    static constexpr CommandTable<CMozaroView> kTable{kRows};
    return kTable;
}

void CMozaroView::OnFileOpen() {
    const QStringList names = UiProvider::Current().GetOpenFileNames(this, FrameworkString(AFX_IDS_OPENFILE),
                                                                     QStringLiteral("BMP文件 (*.bmp)"));
    if (names.isEmpty()) return;
    // A large picture takes a moment to load and to build its codecs over.
    WaitCursor wait;
    // Only the first of several selected files is opened.
    // Both codecs are built over every picture; one that cannot fit with them is
    // refused here and leaves the current picture, as any file that does not load.
    BmpReader::Result loaded =
        BmpReader::LoadFile(QFile::encodeName(names.first()).toStdString(),
                            PictureMemory::Question({.block = true,
                                                     .wavelet = true,
                                                     .threads = CodecExecution::ThreadsFromEnvironment()}));
    if (!loaded.bitmap) return;  // a file that does not load leaves the current picture

    ReleasePicture();
    g_pMemDC = std::move(loaded.bitmap);
    try {
        // The block codec first; the wavelet codec then copies the pixels as loaded.
        g_pBlockCodec = std::make_unique<CBlockCodec>(g_pMemDC->Pixels());
        g_pWaveletCodec = std::make_unique<CWaveletCodec>(g_pMemDC->Pixels());
    } catch (const std::bad_alloc&) {
        // The previous picture is gone already; rather no picture than one without
        // both its codecs.
        ReleasePicture();
        SetScrollSizes(QSize(100, 100));
        viewport()->repaint();
        return;
    }
    SetScrollSizes(QSize(g_pMemDC->Width(), g_pMemDC->Height()));
    viewport()->repaint();
}

void CMozaroView::OnTransformCosine() { RunTransform(g_pBlockCodec.get(), &CodecRun::RunCosine); }

void CMozaroView::OnTransformWavelet() { RunTransform(g_pWaveletCodec.get(), &CodecRun::RunWavelet); }

template <class Codec>
void CMozaroView::RunTransform(Codec* codec, void (*step)(Codec&, std::int32_t quality)) {
    if (!codec) return;
    std::int32_t quality = 1;
    CMozaroDialog dialog(&quality, window());
    if (UiProvider::Current().RunModal(dialog) != QDialog::Accepted) return;
    {
        WaitCursor wait;
        try {
            step(*codec, quality);
        } catch (const std::bad_alloc&) {
            return;  // the codec got no memory and changed nothing
        }
    }
    viewport()->repaint();
}

void CMozaroView::OnFilePrint() { Print(false); }

void CMozaroView::OnFilePrintDirect() { Print(true); }

void CMozaroView::Print(bool direct) {
    QPrinter& printer = SharedPrinter();
    // Without a printer to go to, direct printing asks like File > Print does, so
    // that the user can still print into a file.
    if (!direct || !CanPrintDirectly(printer)) {
        QPrintDialog dialog(&printer, window());
        dialog.setMinMax(1, 1);
        if (UiProvider::Current().RunModal(dialog) != QDialog::Accepted) return;
    }
    PrintPage(printer);
}

void CMozaroView::OnFilePrintPreview() {
    QPrintPreviewDialog dialog(&SharedPrinter(), window());
    connect(&dialog, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* printer) { PrintPage(*printer); });
    AddPreviewClose(dialog, m_pStrings);

    QSettings settings;
    if (settings.value(Settings::kPreviewPages, 1).toInt() == 2) {
        // Through the dialog's own action, so that its tool buttons show the choice.
        if (auto* facing = dialog.findChild<QAction*>(QStringLiteral("facingModeAction"))) facing->trigger();
    }
    UiProvider::Current().RunModal(dialog);
    if (const auto* preview = dialog.findChild<QPrintPreviewWidget*>()) {
        settings.setValue(Settings::kPreviewPages, preview->viewMode() == QPrintPreviewWidget::FacingPagesView ? 2 : 1);
    }
}

void CMozaroView::PrintPage(QPrinter& printer) {
    QPainter painter;
    if (!painter.begin(&printer)) return;
    // Keep the pixels exact: PDF output would otherwise store the picture as JPEG.
    painter.setRenderHint(QPainter::LosslessImageRendering);
    // Where the system does not make the copies, each one is a page of its own.
    const int copies = printer.supportsMultipleCopies() ? 1 : std::max(1, printer.copyCount());
    for (int copy = 0; copy < copies; ++copy) {
        if (copy > 0) printer.newPage();
        OnDraw(painter, QRect(0, 0, printer.width(), printer.height()));
    }
    painter.end();
}

void CMozaroView::OnDraw(QPainter& painter, const QRect& exposed) {
    if (!g_pMemDC) return;
    const PixelBuffer& pixels = g_pMemDC->Pixels();
    const QRect area = exposed & QRect(0, 0, pixels.width, pixels.height);
    if (area.isEmpty()) return;

    // Picture row r is memory row height - 1 - r (rows are stored bottom-up), so the
    // exposed rows are one run of memory rows, last row first. They are wrapped in
    // place, without a copy, and drawn through a vertical mirror: band row 0 (the
    // lowest exposed picture row) lands just above the area's bottom edge.
    const std::int32_t firstMemoryRow = pixels.height - 1 - area.bottom();
    const uchar* start = pixels.Pixel(area.left(), firstMemoryRow);
    const QImage band(start, area.width(), area.height(), static_cast<qsizetype>(pixels.stride), QImage::Format_BGR888);
    painter.save();
    painter.translate(area.left(), area.top() + area.height());
    painter.scale(1, -1);
    painter.drawImage(QPoint(0, 0), band);
    painter.restore();
}

void CMozaroView::paintEvent(QPaintEvent* event) {
    // The background was filled with the view's base colour before this runs.
    QPainter painter(viewport());
    const QPoint offset(horizontalScrollBar()->value(), verticalScrollBar()->value());
    painter.translate(-offset);
    OnDraw(painter, event->rect().translated(offset));
}

void CMozaroView::resizeEvent(QResizeEvent*) { UpdateScrollBars(); }

void CMozaroView::scrollContentsBy(int dx, int dy) {
    // Moves what is on screen and paints only the strip that comes into view.
    viewport()->scroll(dx, dy);
}

void CMozaroView::SetScrollSizes(const QSize& total) {
    m_totalSize = total;
    UpdateScrollBars();
}

void CMozaroView::UpdateScrollBars() {
    const QSize page = viewport()->size();
    // A page step is a tenth of the total size and a line step a tenth of that, in
    // whole pixels (the remainders are dropped).
    QScrollBar* h = horizontalScrollBar();
    h->setRange(0, std::max(0, m_totalSize.width() - page.width()));
    h->setPageStep(m_totalSize.width() / 10);
    h->setSingleStep(m_totalSize.width() / 10 / 10);
    QScrollBar* v = verticalScrollBar();
    v->setRange(0, std::max(0, m_totalSize.height() - page.height()));
    v->setPageStep(m_totalSize.height() / 10);
    v->setSingleStep(m_totalSize.height() / 10 / 10);
}
