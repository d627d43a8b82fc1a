/*
 * Runs the lab's main window, where the controls, the menus and the history share one request path
 * through RequestResult. It posts work to the worker and marks the window busy; the worker's
 * queued signals then refresh the picture, the map, the numbers and the region, and a report whose
 * request is no longer the latest is dropped. m_trialActive says whether the live step of the
 * controls is part of the shown result, and m_changesQueued how many history changes the session
 * has still to finish before the inspector may read it. A picture comes in through Adopt, which
 * stops the worker and takes the old pixels from the views before it replaces the session. What
 * the right side of the view shows is decided in UpdateRight, from the Show box and the chosen
 * plane.
 */
#include "lab/window/LabWindow.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSettings>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>
#include <new>

#include "adapters/libjxl/JxlButteraugli.h"
#include "adapters/pictures/PictureFile.h"
#include "codec/block/ColourConversion.h"
#include "lab/HeatMap.h"
#include "lab/RegionMetrics.h"
#include "lab/Ssim.h"
#include "lab/session/LabSession.h"
#include "lab/window/ChartPanel.h"
#include "lab/window/CompareArea.h"
#include "lab/window/InspectorPanel.h"
#include "lab/window/LabPictureFile.h"
#include "lab/window/NumbersPanel.h"
#include "lab/window/OutsideResult.h"
#include "lab/window/PaneGrid.h"
#include "lab/window/PanesPanel.h"
#include "lab/window/RegionPanel.h"
#include "lab/window/SessionFiles.h"
#include "lab/window/ReferenceChoice.h"
#include "lab/window/ReferenceCurves.h"
#include "platform/framework/Document.h"

namespace {

// The cap for the recent pictures and for the recent sessions alike. The menus number their
// entries from 1 with a mnemonic, so up to nine entries keep a single digit to press.
constexpr int kMaxRecent = 8;
// The recent files as numbered keys in this group; the lab kept them before as one
// list under kOldRecentKey, with no length cap.
const QString kRecentGroup = QStringLiteral("recentFiles");
// The placeholder is the entry's number counted from 1, so the first path is stored as file1.
// RestoreSettings writes the same keys when it carries the old list over, and the two must agree
// or the carried entries are not found.
const QString kRecentEntry = QStringLiteral("file%1");
const QString kOldRecentKey = QStringLiteral("files/recent");
// The session files saved and opened, kept the same way.
const QString kRecentSessionGroup = QStringLiteral("recentSessions");
const QString kRecentSessionEntry = QStringLiteral("session%1");

// The size and time of change of the file at `path`, to tell whether it changed.
QString PictureStamp(const QString& path) {
    // The two values are joined as text: 1024 bytes changed 5000 ms after the epoch give
    // 1024|5000. Adopt keeps the stamp of the opened picture and SaveSession compares a fresh one
    // with it. The content is not read, so the check costs the same for a large picture as for a
    // small one.
    const QFileInfo info(path);
    return QStringLiteral("%1|%2").arg(info.size()).arg(info.lastModified().toMSecsSinceEpoch());
}

// A path as one word for a POSIX shell.
QString ShellQuote(const QString& s) {
    // These characters stand unquoted beside letters and digits. The letter test is Unicode's, so
    // an accented name such as été.png stays plain, while a space, a dollar sign or a bracket
    // brings on the quotes.
    static const QString safe = QStringLiteral("-_./=:+,@%");
    // An empty string counts as not plain and comes out as two single quotes. Left bare it would
    // vanish from the command line and the words after it would move one place forward.
    bool plain = !s.isEmpty();
    for (const QChar c : s)
        if (!c.isLetterOrNumber() && !safe.contains(c)) plain = false;
    if (plain) return s;
    QString quoted = s;
    // Between single quotes a POSIX shell takes everything literally, so a quote in the text has
    // to close the string, stand escaped by itself and open the string again: it's becomes
    // 'it'\''s'. This must come before the outer quotes are added, or they would be rewritten as
    // well.
    quoted.replace('\'', QStringLiteral("'\\''"));
    return '\'' + quoted + '\'';
}

// A dock's content in a scrolled pane of its own: however much the content needs, the
// dock never holds the window larger than the screen, and the content scrolls where
// the window is small.
// Texts of Qt's own parts of the window (a dock's title buttons, a tab bar's scroll
// buttons), which Qt looks up in its own contexts: the lab's translation carries them,
// since Qt's may not be installed.
[[maybe_unused]] constexpr const char* kQtTexts[] = {
    QT_TRANSLATE_NOOP("QDockWidget", "Float"),
    QT_TRANSLATE_NOOP("QDockWidget", "Undocks and re-attaches the dock widget"),
    QT_TRANSLATE_NOOP("QDockWidget", "Close"),
    QT_TRANSLATE_NOOP("QDockWidget", "Closes the dock widget"),
    QT_TRANSLATE_NOOP("QTabBar", "Scroll Left"),
    QT_TRANSLATE_NOOP("QTabBar", "Scroll Right"),
};

// Puts the content in a scroll area that takes ownership of it and stretches it to the room there
// is, with scroll bars once the content's minimum size no longer fits. The parent is the dock, and
// its title must be set before the call because it is read here as the accessible name.
QScrollArea* Scrolled(QWidget* content, QWidget* parent) {
    auto* area = new QScrollArea(parent);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidget(content);
    // Read out as the pane it is: the dock's title.
    area->setAccessibleName(parent->windowTitle());
    return area;
}

// The first-run widths of the left dock and of the right one in a window `width` wide.
int ControlsWidth(int width) { return std::clamp(width / 4, 210, 300); }
// Worked numbers for the pair: a window 1280 wide gives the left dock 300 (320 cut to the upper
// limit) and the right one 384; at 800 they get 210 (200 raised to the lower limit) and 240.
// KeepPictureShare uses the same two functions as upper limits when the window is resized.
int SideWidth(int width) { return std::clamp(width * 3 / 10, 240, 420); }

// A combo box that may be narrower than its longest item (the item shows cut short).
void LetShrink(QComboBox* box) {
    // The size hint now follows the minimum of eight characters set below instead of the longest
    // item, so a long codec or map name no longer dictates how narrow the dock can be made.
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    box->setMinimumContentsLength(8);
}

}  // namespace

// Builds the window in an order that later steps rely on: panels and docks first, then the actions
// that refer to them, then the status bar, and the saved settings last, since restoring them fires
// handlers that touch nearly everything built before. m_view is the compare view inside m_area,
// not a widget added to the centre by itself.
LabWindow::LabWindow()
    : m_worker(std::make_unique<LabWorker>()),
      // The lab's menu is its own: no command ids.
      m_recent(0, kRecentGroup, kRecentEntry, kMaxRecent),
      m_recentSessions(0, kRecentSessionGroup, kRecentSessionEntry, kMaxRecent),
      m_centre(new QStackedWidget(this)),
      m_area(new CompareArea(m_centre)),
      m_view(m_area->View()),
      m_panes(new PanesPanel(m_centre)),
      m_flickerTimer(new QTimer(this)) {
    // CommandLine looks for mozaro-cli in this folder, beside the lab's own executable, before it
    // falls back to the bare program name.
    m_cliFolder = QCoreApplication::applicationDirPath();
    setWindowTitle(tr("Mozaro Lab"));
    setAcceptDrops(true);
    m_centre->addWidget(m_area);
    m_centre->addWidget(m_panes);
    // The panes' quality boxes leave the export shortcut to the window, as the
    // controls' own does (see eventFilter).
    for (QSpinBox* box : m_panes->findChildren<QSpinBox*>()) {
        box->installEventFilter(this);
        if (auto* edit = box->findChild<QLineEdit*>()) edit->installEventFilter(this);
    }
    setCentralWidget(m_centre);
    // One pane's automatic flicker: the compare view's own two pictures in turn.
    connect(m_flickerTimer, &QTimer::timeout, this,
            [this] { m_view->SetShowsOriginal(!m_view->ShowsOriginal()); });
    m_view->SetLabels(WithPlane(OriginalCaption()), tr("Result"));

    connect(m_worker.get(), &LabWorker::sessionChanged, this, [this] {
        // RequestResult counts a history change up as it posts it and this takes it off again.
        // UpdateInspector returns early while the count is above zero, so after several quick
        // changes it is the last of these reports that refreshes the panel.
        --m_changesQueued;
        UpdateInspector();
    });
    // The list shows the history as each change is queued; a change that was cancelled
    // or failed leaves the session's as it was, shown again once no change is left.
    connect(m_worker.get(), &LabWorker::historyCorrected, this, [this] {
        ShowSteps();
        UpdateEnabled();
    });
    connect(m_worker.get(), &LabWorker::changeCancelled, this, [this](quint64 request) {
        if (request != m_worker->Latest()) return;
        // The session and the result picture are as before the change; so are the
        // steps, put back by sessionChanged.
        m_trialActive = m_trialBeforeChange;
        // The numbers had only been marked as being replaced. The result they were to make way for
        // never came, so the worker's numbers belong to the picture that is back on screen and are
        // shown again.
        if (m_numbersPanel->Stale()) {
            const PixelBuffer& result = m_worker->Result();
            m_numbersPanel->Show(m_worker->Numbers(), static_cast<double>(result.width) * result.height);
        }
        // The whole right side is rebuilt, since the trial flag has just been put back and the
        // caption depends on it as much as a difference picture depends on the result.
        UpdateRight(true);
        m_view->RefreshPictures();
        UpdateEnabled();
        statusBar()->showMessage(tr("Step cancelled"), 5000);
    });
    connect(m_worker.get(), &LabWorker::visibleReady, this, &LabWindow::OnVisibleReady);
    connect(m_worker.get(), &LabWorker::progress, this, &LabWindow::OnProgress);
    connect(m_worker.get(), &LabWorker::resultReady, this, &LabWindow::OnResultReady);
    connect(m_worker.get(), &LabWorker::failed, this, &LabWindow::OnFailed);
    connect(m_worker.get(), &LabWorker::mapReady, this, &LabWindow::OnMapReady);
    connect(m_worker.get(), &LabWorker::numbersReady, this, [this](quint64 request) {
        // Signals are queued between threads, so a report about a result that has been replaced in
        // the meantime can still arrive here. Without this test its numbers would be shown under
        // the newer result's caption.
        if (request != m_worker->Latest()) return;
        const PixelBuffer& result = m_worker->Result();
        // The pixel count is multiplied as double. As int it would overflow for a large picture:
        // 50000 by 50000 is 2.5 thousand million, above the 2147483647 that a 32-bit int holds.
        m_numbersPanel->Show(m_worker->Numbers(), static_cast<double>(result.width) * result.height);
        // The shown result on the chart, where it has a rate: after steps applied before
        // it, it may lie off the curves of single steps.
        const LabMeasures::Numbers& n = m_numbersPanel->Shown();
        // Stays empty when the shown result has no rate to plot, and the chart is then told that
        // there is no current point. A result with an estimate gets its coded rate added where a
        // coded size is available too.
        std::optional<ChartPanel::Current> current;
        if ((n.step || n.applied) && n.rate.available) {
            current = ChartPanel::Current{n.rate.bpp, std::nullopt, n.metrics};
            if (n.rate.coded.available) current->coded = n.rate.coded.bpp;
        } else if (!n.reference.empty() && n.rate.coded.available) {
            // A reference codec's file has no estimate: marked on the coded axis only.
            current = ChartPanel::Current{std::numeric_limits<double>::quiet_NaN(), n.rate.coded.bpp, n.metrics};
        }
        m_charts->SetCurrent(current);
    });
    connect(m_worker.get(), &LabWorker::finished, this, [this](quint64 request) {
        if (request != m_worker->Latest()) return;
        // WaitForResult loops on this flag. When an older request finishes, the test above returns
        // and leaves the flag set, because the newer request has yet to finish and will clear it
        // itself.
        m_busy = false;
        m_progress->setRange(0, 1000);
        m_progress->hide();
        m_cancel->hide();
        // After a cancelled result the label keeps the note that OnResultReady put there, that the
        // result is incomplete. It is cleared only where the result was finished.
        if (m_complete) m_statusLabel->clear();
        // Stopped before its numbers were measured: none are shown for it.
        if (m_numbersPanel->Stale()) m_numbersPanel->Clear();
    });
    connect(m_view, &CompareView::pixelHovered, this, &LabWindow::OnPixelHovered);
    connect(m_view, &CompareView::pixelClicked, this, &LabWindow::OnPixelClicked);
    connect(m_view, &CompareView::regionSelected, this, &LabWindow::SetRegion);

    // The order is needed. The charts dock is tabbed onto the inspector's dock, so the inspector
    // comes first, and BuildActions fills a menu from m_referenceCurves, which BuildCharts makes.
    BuildControls();
    BuildNumbers();
    BuildInspector();
    BuildCharts();
    BuildActions();

    m_pixelLabel = new QLabel(this);
    m_statusLabel = new QLabel(this);
    // A long reading or message is cut short at the window's edge rather than making
    // the window wider.
    m_pixelLabel->setMinimumWidth(1);
    m_statusLabel->setMinimumWidth(1);
    m_progress = new QProgressBar(this);
    // The bar counts in thousandths, as OnProgress fills it: a fraction of 0.25 becomes 250.
    // Elsewhere the range 0 to 0 is set, which Qt draws as a moving bar with no known end.
    m_progress->setRange(0, 1000);
    m_progress->setMaximumWidth(160);
    m_progress->setTextVisible(false);
    m_progress->hide();
    m_cancel = new QToolButton(this);
    m_cancel->setText(tr("Cancel"));
    m_cancel->setObjectName("cancelButton");
    m_cancel->setToolTip(tr("Stop the step or the rest of the result"));
    m_cancel->hide();
    connect(m_cancel, &QToolButton::clicked, this, [this] {
        if (m_loading) {
            // The picture being read is dropped when it arrives.
            ++m_loadJob;
            // With m_loadJob moved on, the reader's queued call finds its own number out of date
            // and returns before it touches the window. The progress bar, the button and the label
            // are therefore put back here, since nothing else will do it for this job.
            m_loading = false;
            m_progress->setRange(0, 1000);
            m_progress->hide();
            m_cancel->hide();
            m_statusLabel->setText(tr("Opening cancelled"));
            return;
        }
        m_worker->Cancel();
    });
    statusBar()->addWidget(m_pixelLabel, 1);
    statusBar()->addPermanentWidget(m_statusLabel);
    m_zoomLabel = new QLabel(this);
    m_zoomLabel->setObjectName("zoomLabel");
    m_zoomLabel->setToolTip(tr("Zoom (View > Zoom In, Zoom Out, Actual Size, Fit to Window)"));
    statusBar()->addPermanentWidget(m_zoomLabel);
    // The label listens to the compare view and to the first pane, and ShowZoom reads whichever of
    // the two is on screen. The other panes follow the first one's zoom and need no connection.
    connect(m_view, &CompareView::zoomChanged, this, &LabWindow::ShowZoom);
    connect(m_panes->Grid()->View(0), &CompareView::zoomChanged, this, &LabWindow::ShowZoom);
    ShowZoom();
    statusBar()->addPermanentWidget(m_progress);
    statusBar()->addPermanentWidget(m_cancel);

    // Comes after the Cancel button is made, as that button is in the table of named controls.
    DescribeControls();
    // Checking the restored metric actions already runs their handlers. No session exists yet, so
    // OnMetricsChosen passes the choice on to the worker and the charts but asks for no result.
    RestoreSettings();
    UpdateEnabled();
}

void LabWindow::DescribeControls() {
    m_view->setObjectName("compareView");
    m_view->setAccessibleName(tr("Compare view"));
    m_view->setAccessibleDescription(
        tr("The original and the result. The arrows pan, + and - zoom, [ and ] or Shift+Left and Shift+Right move "
           "the divider, Space shows the other picture in Flicker; Alt+arrows choose the unit the inspector shows, "
           "as a click on a block does."));
    // The texts are marked with QT_TR_NOOP so that the translation tools collect them from the
    // table, and are translated with tr in the loop below. The ids stay untranslated, as they are
    // object names and not shown text.
    const struct {
        QWidget* widget;
        const char* id;
        const char* name;
    } names[] = {
        {m_codec, "codecBox", QT_TR_NOOP("Codec")},
        {m_slider, "qualitySlider", QT_TR_NOOP("Quality")},
        {m_quality, "qualityBox", QT_TR_NOOP("Quality")},
        {m_apply, "applyButton", QT_TR_NOOP("Apply")},
        {m_copy, "copyButton", QT_TR_NOOP("Copy command line")},
        {m_stepList, "stepList", QT_TR_NOOP("Steps")},
        {m_undo, "undoButton", QT_TR_NOOP("Undo")},
        {m_redo, "redoButton", QT_TR_NOOP("Redo")},
        {m_back, "backButton", QT_TR_NOOP("Back to the original")},
        {m_show, "showBox", QT_TR_NOOP("Show")},
        {m_gain, "gainBox", QT_TR_NOOP("Gain")},
        {m_cancel, "cancelButton", QT_TR_NOOP("Cancel")},
    };
    for (const auto& n : names) {
        n.widget->setObjectName(QString::fromLatin1(n.id));
        n.widget->setAccessibleName(tr(n.name));
        // Copies the tooltip as it is at this moment, so the tooltips have to be set before. For
        // the Apply button UpdateEnabled writes the tooltip and this description again whenever
        // the codec changes what the button can do.
        n.widget->setAccessibleDescription(n.widget->toolTip());
    }
    m_stepList->setAccessibleDescription(tr("The steps applied to the picture, the last one in force marked"));
    m_gain->setAccessibleDescription(tr("How many times a difference is magnified where the view shows one"));
    // The order they are read in, top to bottom, then the picture.
    QWidget* order[] = {m_codec, m_slider, m_quality, m_apply, m_copy, m_stepList,
                        m_undo,  m_redo,   m_back,    m_show,  m_gain, m_view};
    // setTabOrder links one pair at a time, so the loop starts at the second widget and joins it
    // to the one before: twelve widgets make eleven links. Linking them out of sequence would
    // break a chain already made.
    for (std::size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);
}

// Stops the background work before the members it uses are destroyed. The loader comes first: its
// thread refers to this window, and destroying a std::thread that was not joined ends the program.
// The remaining calls repeat those of closeEvent, since a window can be destroyed without having
// been closed.
LabWindow::~LabWindow() {
    JoinLoader();
    m_referenceCurves->Stop();
    m_charts->Stop();
    m_worker->Cancel();
    m_worker->DropMaps();
    m_worker->WaitIdle();
}

// Starting values and items are set before the matching signals are connected, so building the
// panel asks for no result. Keep that order when a control is added, or its handler runs while
// later widgets are still missing.
void LabWindow::BuildControls() {
    auto* panel = new QWidget(this);
    auto* layout = new QVBoxLayout(panel);

    auto* form = new QFormLayout;
    form->setRowWrapPolicy(QFormLayout::WrapLongRows);
    m_codec = new QComboBox(panel);
    // The position in the list carries meaning: ControlsStep reads index 0 as the block codec and
    // SetControls chooses 0 or 1. The reference codecs are appended after these two, so a new
    // codec of the lab cannot simply be put in between.
    m_codec->addItem(tr("DCT (8 × 8 blocks)"));
    m_codec->addItem(tr("Wavelet (16 × 16 tiles)"));
    ReferenceChoice::AddTo(m_codec);
    form->addRow(tr("Co&dec:"), m_codec);

    auto* qualityRow = new QHBoxLayout;
    m_slider = new QSlider(Qt::Horizontal, panel);
    m_slider->setRange(1, 100);
    m_slider->setValue(50);
    m_quality = new QSpinBox(panel);
    m_quality->setRange(1, 100);
    m_quality->setValue(50);
    // The spin box's line edit claims Ctrl+E where the platform's keys make it "end of
    // line" (X11 and its desktops), which would leave the export shortcut dead while the
    // quality has the focus; the box forwards its own events to the edit without filters,
    // so both are watched.
    m_quality->installEventFilter(this);
    if (auto* edit = m_quality->findChild<QLineEdit*>()) edit->installEventFilter(this);
    qualityRow->addWidget(m_slider, 1);
    qualityRow->addWidget(m_quality);
    auto* qualityLabel = new QLabel(tr("&Quality:"), panel);
    qualityLabel->setBuddy(m_slider);
    form->addRow(qualityLabel, qualityRow);
    layout->addLayout(form);

    // The slider and the box set each other without going round in circles, because Qt emits
    // valueChanged only when the value really changes: moving the slider to 60 sets the box to 60,
    // which sets the slider to the 60 it has. OnControlsChanged hangs on the box alone, so one
    // move makes one request.
    connect(m_slider, &QSlider::valueChanged, m_quality, &QSpinBox::setValue);
    connect(m_quality, qOverload<int>(&QSpinBox::valueChanged), m_slider, &QSlider::setValue);
    connect(m_quality, qOverload<int>(&QSpinBox::valueChanged), this, [this] { OnControlsChanged(); });
    connect(m_codec, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] {
        // The grid follows the codec's unit, 8 for the block codec and 16 for the rest of the
        // list. The null test lets the handler run before BuildActions has made the grid action;
        // the grid then counts as switched off.
        m_view->SetGrid(m_gridAction != nullptr && m_gridAction->isChecked(), m_codec->currentIndex() == 0 ? 8 : 16);
        OnControlsChanged();
    });

    // One above the other, so the panel stays narrow.
    auto* buttons = new QVBoxLayout;
    m_apply = new QPushButton(tr("&Apply"), panel);
    m_apply->setToolTip(tr("Add this step to the session"));
    connect(m_apply, &QPushButton::clicked, this, &LabWindow::Apply);
    m_copy = new QPushButton(tr("Copy command line"), panel);
    m_copy->setToolTip(tr("Put the equivalent mozaro-cli command on the clipboard"));
    connect(m_copy, &QPushButton::clicked, this, [this] { CopyCommandLine(); });
    buttons->addWidget(m_apply);
    buttons->addWidget(m_copy);
    layout->addLayout(buttons);

    layout->addWidget(new QLabel(tr("Steps:"), panel));
    m_stepList = new QListWidget(panel);
    // The list reports the history and is no means of choosing a step, so nothing in it can be
    // selected. ShowSteps marks the position with bold and grey text instead.
    m_stepList->setSelectionMode(QAbstractItemView::NoSelection);
    layout->addWidget(m_stepList, 1);

    auto* history = new QHBoxLayout;
    m_undo = new QPushButton(tr("Undo"), panel);
    m_redo = new QPushButton(tr("Redo"), panel);
    m_back = new QPushButton(tr("Back to the original"), panel);
    connect(m_undo, &QPushButton::clicked, this, &LabWindow::Undo);
    connect(m_redo, &QPushButton::clicked, this, &LabWindow::Redo);
    connect(m_back, &QPushButton::clicked, this, &LabWindow::BackToOriginal);
    m_undo->setObjectName("undoButton");
    m_redo->setObjectName("redoButton");
    m_back->setObjectName("backButton");
    history->addWidget(m_undo);
    history->addWidget(m_redo);
    layout->addLayout(history);
    layout->addWidget(m_back);

    auto* show = new QFormLayout;
    show->setRowWrapPolicy(QFormLayout::WrapLongRows);
    m_show = new QComboBox(panel);
    // UpdateRight, the tooltips below and the pixel readout go by these positions: 0 is the
    // result, 1 and 2 the differences, 3 the SSIM map, 4 and 5 the maps the worker measures, 6 and
    // 7 the block maps. An item inserted in the middle shifts them and has to be followed in those
    // places.
    m_show->addItem(tr("Result"));
    m_show->addItem(tr("Difference (abs × gain)"));
    m_show->addItem(tr("Difference (signed)"));
    m_show->addItem(tr("SSIM map"));
    m_show->addItem(tr("Butteraugli map"));
    m_show->addItem(tr("SSIMULACRA 2.1 map"));
    m_show->addItem(tr("Block error (8 × 8 MSE)"));
    m_show->addItem(tr("Coded bits per block"));
    m_show->setObjectName("showBox");
    m_show->setItemData(4, tr("Butteraugli's distance at each pixel (through libjxl)"), Qt::ToolTipRole);
    m_show->setItemData(5, tr("The largest of SSIMULACRA 2.1's nine full-scale error maps at each pixel"),
                        Qt::ToolTipRole);
    m_show->setItemData(6, tr("The mean squared error of each 8 × 8 block over its three channels"), Qt::ToolTipRole);
    m_show->setItemData(7, tr("The bits each 8 × 8 block costs in the block step's coded file (Huffman codes)"),
                        Qt::ToolTipRole);
    if (!JxlButteraugli::Available()) {
        // The entry is switched off and not removed, because the entries after it would otherwise
        // move up by one and no longer match the indexes that UpdateRight tests.
        if (auto* model = qobject_cast<QStandardItemModel*>(m_show->model())) model->item(4)->setEnabled(false);
        m_show->setItemData(4, tr("Not available: this build has no libjxl (libjxl-dev)"), Qt::ToolTipRole);
    }
    m_gain = new QSpinBox(panel);
    m_gain->setRange(1, 64);
    m_gain->setValue(8);
    show->addRow(tr("&Show:"), m_show);
    show->addRow(tr("&Gain:"), m_gain);
    layout->addLayout(show);
    // The default gain is set before the picture is drawn, so that a gain left from the other mode
    // is not applied: 8 for the absolute difference, 1 for the signed one. If the value changes,
    // the gain box's own signal draws the picture as well.
    connect(m_show, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int index) {
        if (index == 1) m_gain->setValue(LabMeasures::DefaultGain(LabMeasures::DiffMode::Abs));
        if (index == 2) m_gain->setValue(LabMeasures::DefaultGain(LabMeasures::DiffMode::Signed));
        UpdateRight(true);
    });
    connect(m_gain, qOverload<int>(&QSpinBox::valueChanged), this, [this] { UpdateRight(true); });

    LetShrink(m_codec);
    LetShrink(m_show);
    m_controlsDock = new QDockWidget(tr("Controls"), this);
    QDockWidget* dock = m_controlsDock;
    dock->setObjectName("controlsDock");
    dock->setWidget(Scrolled(panel, dock));
    // The closable feature is left out, so the dock can be moved and floated but has no close
    // button. The menus offer no way to bring back a closed panel, so a new dock should leave the
    // feature out too.
    dock->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    addDockWidget(Qt::LeftDockWidgetArea, dock);
}

void LabWindow::BuildNumbers() {
    m_numbersPanel = new NumbersPanel(this);
    m_numbersDock = new QDockWidget(tr("Numbers"), this);
    QDockWidget* dock = m_numbersDock;
    dock->setObjectName("numbersDock");
    dock->setWidget(m_numbersPanel);
    dock->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    addDockWidget(Qt::RightDockWidgetArea, dock);

    m_regionPanel = new RegionPanel(this);
    // An empty rectangle stands for no region. SetRegion then clears the panel and the view's
    // frame together, so the panel does not clear itself.
    connect(m_regionPanel, &RegionPanel::clearRequested, this, [this] { SetRegion(RegionCoding::Rect{}); });
    m_regionDock = new QDockWidget(tr("Region"), this);
    m_regionDock->setObjectName("regionDock");
    m_regionDock->setWidget(Scrolled(m_regionPanel, m_regionDock));
    m_regionDock->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    addDockWidget(Qt::RightDockWidgetArea, m_regionDock);
    // Puts the region behind the numbers as a second tab in the same place. The numbers are raised
    // afterwards so that they are the tab in front at the start; SetRegion raises the region's tab
    // when one is drawn.
    tabifyDockWidget(m_numbersDock, m_regionDock);
    m_numbersDock->raise();
}

void LabWindow::BuildInspector() {
    m_inspector = new InspectorPanel(this);
    // A new plane changes only what the inspector tabulates, not the result, so the worker is not
    // asked for anything.
    connect(m_inspector, &InspectorPanel::planeChanged, this, [this] { UpdateInspector(); });
    connect(m_inspector, &InspectorPanel::stepRequested, this, &LabWindow::StepInspector);
    m_inspectorDock = new QDockWidget(tr("Inspector"), this);
    m_inspectorDock->setObjectName("inspectorDock");
    m_inspectorDock->setWidget(Scrolled(m_inspector, m_inspectorDock));
    m_inspectorDock->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    addDockWidget(Qt::RightDockWidgetArea, m_inspectorDock);
}

void LabWindow::BuildCharts() {
    m_charts = new ChartPanel(this);
    // A point chosen on a chart goes into the controls, and their change signals request the
    // result. Choosing the point that the controls already show changes nothing and so starts no
    // new request.
    connect(m_charts, &ChartPanel::stepChosen, this, [this](const LabStep& step) { SetControls(step); });
    connect(m_charts, &ChartPanel::referenceChosen, this, [this](const QString& codec, int quality) {
        // The quality is taken over only if the codec could be chosen in the list. Otherwise the
        // controls keep the step they had, and do not pair the old codec with a quality meant for
        // another one.
        if (ReferenceChoice::Choose(m_codec, codec.toStdString())) m_quality->setValue(quality);
    });
    m_referenceCurves = new ReferenceCurves(m_charts);
    connect(m_referenceCurves, &ReferenceCurves::status, this,
            [this](const QString& message) { statusBar()->showMessage(message, 8000); });
    m_chartsDock = new QDockWidget(tr("Charts"), this);
    QDockWidget* dock = m_chartsDock;
    dock->setObjectName("chartsDock");
    dock->setWidget(Scrolled(m_charts, dock));
    dock->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    addDockWidget(Qt::RightDockWidgetArea, dock);
    // The charts and the inspector share a place; the charts come first.
    tabifyDockWidget(m_inspectorDock, dock);
    dock->raise();
}

void LabWindow::OnExportChart() {
    // completeBaseName cuts only the last suffix, so trip.day1.png proposes trip.day1-chart.svg in
    // the folder used last.
    const QString proposed =
        QDir(m_lastFolder).filePath(QFileInfo(m_path).completeBaseName() + QStringLiteral("-chart.svg"));
    const QString path = QFileDialog::getSaveFileName(this, tr("Export Chart"), proposed,
                                                      tr("SVG drawing (*.svg)") + ";;" + tr("PNG picture (*.png)"));
    // Cancelling either dialog ends the export without a message. The size is asked for only after
    // a path was given, because the second half of the test is not evaluated for an empty path.
    if (path.isEmpty() || !m_charts->ChooseExportSize(this)) return;
    const Status exported = m_charts->ExportChart(path);
    if (!exported.Ok())
        ShowError(tr("Cannot save %1: %2").arg(Document::ShownPath(path), QString::fromStdString(exported.Message())));
    else
        statusBar()->showMessage(tr("Saved %1").arg(Document::ShownPath(path)), 5000);
}

void LabWindow::OnPixelClicked(int x, int row) {
    // A click at a zoom where blocks are too small to aim at is a click, not a choice.
    if (!m_worker->HasSession() || m_view->Zoom() < 2.0) return;
    // The view counts rows from the top and the pixel buffer from the bottom, so the row is turned
    // over: in a picture 100 high, row 0 on screen is memory row 99. From here on m_inspectAt is
    // in memory coordinates.
    m_inspectAt = QPoint(x, m_worker->Session()->Original().height - 1 - row);
    UpdateInspector();
    // Its tab is brought to the front (the charts share its place).
    m_inspectorDock->show();
    m_inspectorDock->raise();
}

QString LabWindow::InspectorText() const { return m_inspector->Text(); }

QString LabWindow::NumbersText() const { return m_numbersPanel->Text(); }

bool LabWindow::NumbersStale() const { return m_numbersPanel->Stale(); }

QString LabWindow::NumbersNote() const { return m_numbersPanel->Note(); }

void LabWindow::UpdateInspector() {
    // A negative column means that no unit has been chosen, which is how Adopt leaves it for a new
    // picture. The panel goes back to its hint and the outline leaves the view, so a place from
    // the previous picture cannot show.
    if (!m_worker->HasSession() || m_inspectAt.x() < 0) {
        m_inspector->Clear();
        m_view->SetOutline(std::nullopt);
        return;
    }
    // The unit as the live step finds it: the session's current picture (a block step),
    // or the wavelet planes that the steps in force left, read only while no change of
    // the session is queued (live results only read it too).
    if (m_changesQueued > 0) return;
    const LabSession& session = *m_worker->Session();
    // For a reference codec this gives a wavelet step, as ControlsStep knows the block codec by
    // index 0 alone, so the inspector then shows the wavelet tile at the chosen quality.
    const LabStep step = ControlsStep();
    if (step.codec == LabStep::Codec::Cosine) {
        m_inspector->Show(session.Current(), m_inspectAt.x(), m_inspectAt.y(), step.quality);
    } else {
        // Until a wavelet step is in force the planes are the picture as loaded, and
        // the session need not make them.
        bool planes = false;
        // Looks only at the steps in force. With a dct step and a wavelet step in the list and the
        // position at 1, the wavelet step is undone, planes stays false, and the tile is taken
        // from the picture as loaded.
        for (std::size_t i = 0; i < session.Position(); ++i)
            planes = planes || session.Steps()[i].codec == LabStep::Codec::Wavelet;
        m_inspector->ShowTile(session.Original(), planes ? session.WaveletPlanes() : nullptr, m_inspectAt.x(),
                              m_inspectAt.y(), step.quality);
    }
    // The outline comes from the panel, which works out the unit that holds the pixel, so the
    // frame in the view and the tables describe the same rectangle.
    m_view->SetOutline(m_inspector->Shown());
}

void LabWindow::StepInspector(int dx, int dy) {
    if (!m_worker->HasSession()) return;
    const PixelBuffer& original = m_worker->Session()->Original();
    if (m_inspectAt.x() < 0) {
        // The first move from the keyboard chooses the unit in the middle of the view.
        const RegionCoding::Rect shown = m_view->VisibleRect();
        m_inspectAt = QPoint(shown.x + shown.w / 2, shown.y + shown.h / 2);
        // The movement is dropped for this first call, so the key press selects the unit in the
        // middle and the next one moves away from it.
        dx = dy = 0;
        m_inspectorDock->show();
        m_inspectorDock->raise();
    }
    const int unit = ControlsStep().codec == LabStep::Codec::Cosine ? 8 : 16;
    // Down the screen is toward memory row 0; the unit's first pixel stays inside.
    const int x = std::clamp(m_inspectAt.x() / unit * unit + dx * unit, 0, (original.width - 1) / unit * unit);
    // Division and multiplication snap to the unit's first pixel. With unit 8, y 50 and one step
    // down: 50 / 8 * 8 is 48, less 8 gives 40. For a height of 100 the upper limit is 99 / 8 * 8 =
    // 96, so the last unit can be reached although only four rows of it lie in the picture.
    const int y = std::clamp(m_inspectAt.y() / unit * unit - dy * unit, 0, (original.height - 1) / unit * unit);
    m_inspectAt = QPoint(x, y);
    UpdateInspector();
    // The panel may have nothing to show, so the view is scrolled only when there is a unit.
    // Without this step the keyboard could walk the choice out of the visible part.
    if (const std::optional<RegionCoding::Rect> shown = m_inspector->Shown()) m_view->EnsureVisible(*shown);
}

// Fills the menu bar. Actions whose use depends on a loaded picture or on the history are kept as
// members, because UpdateEnabled switches them; the others are reachable without them and stay
// local.
void LabWindow::BuildActions() {
    QMenu* file = menuBar()->addMenu(tr("&File"));
    QAction* open = file->addAction(tr("&Open..."), this, &LabWindow::OnOpen);
    open->setShortcut(QKeySequence::Open);
    m_recentMenu = file->addMenu(tr("Open &Recent"));
    m_openResultAction = file->addAction(tr("Open Result &Picture..."), this, &LabWindow::OnOpenResult);
    m_openResultAction->setToolTip(tr("Compare another picture of the same size with the original"));
    file->addSeparator();
    QAction* openSession = file->addAction(tr("Open &Session..."), this, &LabWindow::OnOpenSession);
    openSession->setShortcut(QKeySequence(tr("Ctrl+Shift+O")));
    m_recentSessionMenu = file->addMenu(tr("Open Recent Sessio&n"));
    m_saveSessionAction = file->addAction(tr("Sa&ve Session"), this, [this] { OnSaveSession(false); });
    m_saveSessionAction->setShortcut(QKeySequence::Save);
    m_saveSessionAsAction = file->addAction(tr("Save Session &As..."), this, [this] { OnSaveSession(true); });
    m_saveSessionAsAction->setShortcut(QKeySequence(tr("Ctrl+Shift+S")));
    file->addSeparator();
    m_exportAction = file->addAction(tr("&Export Result..."), this, &LabWindow::OnExport);
    m_exportAction->setShortcut(QKeySequence(tr("Ctrl+E")));
    m_exportOriginalAction = file->addAction(tr("Export Original as &BMP..."), this, &LabWindow::OnExportOriginal);
    m_exportOriginalAction->setToolTip(tr("Write the picture as loaded as a BMP file, which mozaro-cli reads"));
    file->addSeparator();
    QAction* quit = file->addAction(tr("E&xit"), this, &QWidget::close);
    quit->setShortcut(QKeySequence::Quit);

    QMenu* edit = menuBar()->addMenu(tr("&Edit"));
    m_undoAction = edit->addAction(tr("&Undo Step"), this, &LabWindow::Undo);
    m_undoAction->setShortcut(QKeySequence::Undo);
    m_redoAction = edit->addAction(tr("&Redo Step"), this, &LabWindow::Redo);
    // Ctrl+Y is given besides the platform's own redo keys, which differ between desktops.
    m_redoAction->setShortcuts({QKeySequence::Redo, QKeySequence(tr("Ctrl+Y"))});
    m_backAction = edit->addAction(tr("&Back to the Original"), this, &LabWindow::BackToOriginal);
    edit->addSeparator();
    m_applyAction = edit->addAction(tr("&Apply Step"), this, &LabWindow::Apply);
    m_applyAction->setShortcut(QKeySequence(tr("Ctrl+Return")));
    m_copyAction = edit->addAction(tr("&Copy Command Line"), this, [this] { CopyCommandLine(); });
    m_copyAction->setShortcut(QKeySequence(tr("Ctrl+Shift+C")));
    m_copyReportAction =
        edit->addAction(tr("Copy Command Line with Re&port"), this, [this] { CopyCommandLine(true); });
    m_copyReportAction->setToolTip(tr("The same command with --report, which also prints the result's numbers"));

    QMenu* charts = menuBar()->addMenu(tr("&Charts"));
    QAction* generations = charts->addAction(tr("Run &Generations of the Live Step"), this, [this] {
        // A reference codec's file is not one of the lab's steps, which generations repeat.
        if (!ControlsReference().empty()) {
            statusBar()->showMessage(tr("Generations run the lab's own codecs: choose DCT or Wavelet"), 8000);
            return;
        }
        m_charts->RunGenerations(ControlsStep());
    });
    generations->setShortcut(QKeySequence(tr("Ctrl+G")));
    charts->addAction(tr("&Export Chart..."), this, &LabWindow::OnExportChart);
    charts->addAction(tr("Export Chart &Points as CSV..."), this, [this] {
        const QString proposed =
            QDir(m_lastFolder).filePath(QFileInfo(m_path).completeBaseName() + QStringLiteral("-sweep.csv"));
        const QString path =
            QFileDialog::getSaveFileName(this, tr("Export Chart Points"), proposed, tr("CSV table (*.csv)"));
        if (path.isEmpty()) return;
        if (const Status exported = m_charts->ExportCsv(path); !exported.Ok())
            ShowError(tr("Cannot save %1: %2").arg(Document::ShownPath(path), QString::fromStdString(exported.Message())));
    });
    m_referenceCurveMenu = charts->addMenu(tr("&Reference Curves"));
    m_referenceCurves->FillMenu(m_referenceCurveMenu);
    charts->addSeparator();
    // The rate axis is the coded files' bits per pixel unless this is checked.
    m_estimateAxisAction = charts->addAction(tr("Rate Axis Shows the E&stimate"));
    m_estimateAxisAction->setCheckable(true);
    m_estimateAxisAction->setToolTip(tr("Plot the rate estimate (entropy) instead of the coded files' sizes"));
    connect(m_estimateAxisAction, &QAction::toggled, this, [this](bool on) { m_charts->SetEstimateAxis(on); });

    QMenu* view = menuBar()->addMenu(tr("&View"));
    m_modeGroup = new QActionGroup(this);
    const struct {
        const char* text;
        const char* key;
        CompareView::Mode mode;
    } modes[] = {
        {QT_TR_NOOP("S&wipe"), "1", CompareView::Mode::Swipe},
        {QT_TR_NOOP("&Side by Side"), "2", CompareView::Mode::SideBySide},
        {QT_TR_NOOP("&Flicker (Space)"), "3", CompareView::Mode::Flicker},
    };
    for (const auto& m : modes) {
        QAction* a = view->addAction(tr(m.text));
        a->setCheckable(true);
        a->setShortcut(QKeySequence(QString::fromLatin1(m.key)));
        a->setData(static_cast<int>(m.mode));
        a->setChecked(m.mode == m_view->GetMode());
        m_modeGroup->addAction(a);
        // The handler is on triggered, which setChecked does not emit. SetAutoFlicker can
        // therefore mark the Flicker entry without running this, while RestoreSettings and
        // OpenSession call trigger to get the mode set along with the mark.
        connect(a, &QAction::triggered, this, [this, mode = m.mode] {
            m_view->SetMode(mode);
            m_panes->Grid()->SetFlicker(mode == CompareView::Mode::Flicker);
        });
    }
    view->addSeparator();
    // On the compare view, or on the panes (which all follow the first).
    QAction* zoomIn = view->addAction(tr("Zoom &In"), this, [this] { ShownView()->ZoomIn(); });
    // The second key lets a keyboard that has plus and equals on one key zoom in without Shift.
    // The view is looked up when the key is pressed, so the action follows a later change in the
    // number of panes.
    zoomIn->setShortcuts({QKeySequence::ZoomIn, QKeySequence(tr("Ctrl+="))});
    QAction* zoomOut = view->addAction(tr("Zoom &Out"), this, [this] { ShownView()->ZoomOut(); });
    zoomOut->setShortcut(QKeySequence::ZoomOut);
    QAction* actual = view->addAction(tr("&Actual Size"), this, [this] { ShownView()->SetZoom(1.0); });
    actual->setShortcut(QKeySequence(tr("Ctrl+0")));
    QAction* fit = view->addAction(tr("Fi&t to Window"), this, [this] { ShownView()->FitToWindow(); });
    fit->setShortcut(QKeySequence(tr("Ctrl+9")));
    view->addSeparator();
    m_gridAction = view->addAction(tr("Codec &Grid"));
    m_gridAction->setCheckable(true);
    m_gridAction->setShortcut(QKeySequence(tr("G")));
    // This one is on toggled, unlike the modes above, so that the setChecked call in
    // RestoreSettings also draws the grid. The single view needs the unit passed in; the panes are
    // told only whether to draw one.
    connect(m_gridAction, &QAction::toggled, this, [this](bool on) {
        m_view->SetGrid(on, m_codec->currentIndex() == 0 ? 8 : 16);
        m_panes->Grid()->SetGrid(on);
    });
    QMenu* planes = view->addMenu(tr("&Plane"));
    planes->setToolTipsVisible(true);
    m_planeGroup = new QActionGroup(this);
    // Raised before it is used, so the first plane gets the mnemonic 1. The remainder by 10 keeps
    // it to one digit: a tenth entry would get 0.
    int number = 0;
    for (PlanePicture::Plane plane : PlaneView::Planes()) {
        if (plane == PlanePicture::Plane::CodecY) planes->addSeparator();
        // Numbered for the keyboard: several names start with the same letter.
        QAction* a = planes->addAction(QStringLiteral("&%1 ").arg(++number % 10) + PlaneView::Name(plane));
        a->setCheckable(true);
        a->setChecked(plane == m_planes.Current());
        a->setData(static_cast<int>(plane));
        if (plane == PlanePicture::Plane::Rgb) {
            a->setToolTip(tr("The pictures in colour"));
        } else if (plane == PlanePicture::Plane::Y || plane == PlanePicture::Plane::Cr ||
                   plane == PlanePicture::Plane::Cb) {
            a->setToolTip(tr("The plane in grey, from the metrics' Y (0.299 R + 0.587 G + 0.114 B); the difference in "
                             "false colour"));
        } else if (plane == PlanePicture::Plane::CodecY || plane == PlanePicture::Plane::CodecCr ||
                   plane == PlanePicture::Plane::CodecCb) {
            a->setToolTip(tr("The plane the block codec codes, as the readout's Y/Cr/Cb, in grey (shifted to start "
                             "at black); the difference in false colour"));
        } else {
            a->setToolTip(tr("The channel in grey (the wavelet codec codes R, G and B); the difference in false colour"));
        }
        m_planeGroup->addAction(a);
        connect(a, &QAction::triggered, this, [this, plane] { SetPlane(plane); });
    }
    BuildPaneActions(view);
    view->addSeparator();
    // Off by default: each costs more time than all the other numbers together. They
    // are measured after the rest, so the other numbers never wait for them.
    // The inspected unit's neighbours, from anywhere in the window (the plain arrows
    // pan the view, and move the unit while the inspector has the focus).
    QMenu* inspect = view->addMenu(tr("I&nspector"));
    // The offsets count units in screen directions, so below is +1. StepInspector turns that into
    // memory rows, where down the screen means a smaller row.
    const struct {
        const char* text;
        Qt::Key key;
        int dx;
        int dy;
    } moves[] = {
        {QT_TR_NOOP("Unit to the &Left"), Qt::Key_Left, -1, 0},
        {QT_TR_NOOP("Unit to the &Right"), Qt::Key_Right, 1, 0},
        {QT_TR_NOOP("Unit &Above"), Qt::Key_Up, 0, -1},
        {QT_TR_NOOP("Unit &Below"), Qt::Key_Down, 0, 1},
    };
    for (const auto& m : moves) {
        QAction* a = inspect->addAction(tr(m.text), this, [this, dx = m.dx, dy = m.dy] { StepInspector(dx, dy); });
        a->setShortcut(QKeySequence(Qt::AltModifier | m.key));
    }

    QMenu* metrics = view->addMenu(tr("&Metrics"));
    // Qt does not show tooltips of menu entries unless this is switched on, and the size limits of
    // these metrics and the reason for a disabled entry are told in the tooltips.
    metrics->setToolTipsVisible(true);
    m_msssimAction = metrics->addAction(tr("&MS-SSIM (Y)"));
    m_msssimAction->setToolTip(tr("Multi-scale SSIM on Y; n/a below 161 x 161 pixels"));
    m_ssimulacra2Action = metrics->addAction(tr("&SSIMULACRA 2.1"));
    m_ssimulacra2Action->setToolTip(tr("A perceptual score: 100 identical, about 90 visually lossless; n/a below 8 x 8"));
    m_butteraugliAction = metrics->addAction(tr("&Butteraugli (max, 3-norm)"));
    if (JxlButteraugli::Available()) {
        m_butteraugliAction->setToolTip(
            tr("Butteraugli's distance through libjxl %1").arg(QString::fromStdString(JxlButteraugli::Version())));
    } else {
        m_butteraugliAction->setEnabled(false);
        m_butteraugliAction->setToolTip(tr("Not available: this build has no libjxl (libjxl-dev)"));
    }
    for (QAction* a : {m_msssimAction, m_ssimulacra2Action, m_butteraugliAction}) {
        a->setCheckable(true);
        // Connected to toggled, so a tick set by RestoreSettings or by OpenSession reaches
        // OnMetricsChosen in the same way as one set by hand.
        connect(a, &QAction::toggled, this, &LabWindow::OnMetricsChosen);
    }
}

void LabWindow::BuildPaneActions(QMenu* view) {
    view->addSeparator();
    QMenu* panes = view->addMenu(tr("Pan&es"));
    m_panesGroup = new QActionGroup(this);
    for (int n = 1; n <= PaneGrid::kMaxPanes; ++n) {
        QAction* a = panes->addAction(n == 1 ? tr("&1 (Compare)") : tr("&%1 Results").arg(n));
        a->setCheckable(true);
        a->setChecked(n == 1);
        // SetPaneCount finds the entry to tick by this number. That keeps the menu right when the
        // count comes from the settings and not from a click.
        a->setData(n);
        m_panesGroup->addAction(a);
        connect(a, &QAction::triggered, this, [this, n] { SetPaneCount(n); });
    }
    QMenu* autoFlicker = view->addMenu(tr("Auto F&licker"));
    m_autoFlickerGroup = new QActionGroup(this);
    // The period in milliseconds is also the entry's data, by which SetAutoFlicker finds the one
    // to tick. Zero stands for off and is ticked at the start.
    const struct {
        const char* text;
        int ms;
    } rates[] = {{QT_TR_NOOP("&Off"), 0}, {QT_TR_NOOP("Every &0.5 s"), 500}, {QT_TR_NOOP("Every &1 s"), 1000},
                 {QT_TR_NOOP("Every &2 s"), 2000}};
    for (const auto& r : rates) {
        QAction* a = autoFlicker->addAction(tr(r.text));
        a->setCheckable(true);
        a->setChecked(r.ms == 0);
        a->setData(r.ms);
        m_autoFlickerGroup->addAction(a);
        connect(a, &QAction::triggered, this, [this, ms = r.ms] { SetAutoFlicker(ms); });
    }
}

// The view that the zoom actions and the zoom label work on. With several panes the first one
// stands for them all, since the others follow it.
CompareView* LabWindow::ShownView() const { return m_paneCount > 1 ? m_panes->Grid()->View(0) : m_view; }

void LabWindow::ShowZoom() {
    if (m_zoomLabel == nullptr) return;
    // Three significant digits: 1/3 reads 33.3 %, 1/64 reads 1.56 %.
    const CompareView* view = ShownView();
    const QString percent = QString::number(view->Zoom() * 100, 'g', 3);
    m_zoomLabel->setText(view->FitsWindow() ? tr("Fit %1 %").arg(percent) : tr("%1 %").arg(percent));
}

void LabWindow::SetPaneCount(int count) {
    // The count may come from the settings file, so it is brought into range first: a stored 0
    // opens the single view, and a number above the limit opens as many panes as the grid has.
    m_paneCount = std::clamp(count, 1, PaneGrid::kMaxPanes);
    for (QAction* a : m_panesGroup->actions()) a->setChecked(a->data().toInt() == m_paneCount);
    if (m_paneCount > 1) m_panes->SetCount(m_paneCount, ControlsStep());
    // The two branches have different pointer types. Casting one to QWidget gives the expression a
    // common type, to which the other converts.
    m_centre->setCurrentWidget(m_paneCount > 1 ? static_cast<QWidget*>(m_panes) : m_area);
    m_panes->Grid()->SetFlicker(m_view->GetMode() == CompareView::Mode::Flicker);
    // Starts the flicker again for the new layout: it is driven by this window's timer for one
    // view and by the grid for several, so a period chosen before has to move from the one to the
    // other.
    SetAutoFlicker(m_autoFlickerMs);
    ShowZoom();
}

void LabWindow::SetAutoFlicker(int periodMs) {
    m_autoFlickerMs = std::max(0, periodMs);
    for (QAction* a : m_autoFlickerGroup->actions()) a->setChecked(a->data().toInt() == m_autoFlickerMs);
    // Both drivers are stopped before one is started. After a change from one view to several, the
    // timer would otherwise go on turning the hidden view. For the period 0 the method ends after
    // this, and the mode stays as it is.
    m_flickerTimer->stop();
    m_panes->Grid()->SetAutoFlicker(0);
    if (periodMs <= 0) return;
    // Flicker is what it drives: the mode follows.
    for (QAction* a : m_modeGroup->actions())
        if (a->data().toInt() == static_cast<int>(CompareView::Mode::Flicker)) a->setChecked(true);
    // Ticking the entry above does not run its handler, so the mode is set here as well. Without
    // it the menu would say Flicker while the timer switched pictures in a view still in another
    // mode.
    m_view->SetMode(CompareView::Mode::Flicker);
    m_flickerTimer->setInterval(periodMs);
    if (m_paneCount > 1) {
        m_panes->Grid()->SetAutoFlicker(periodMs);
    } else {
        m_flickerTimer->start();
    }
}

void LabWindow::RestoreSettings() {
    QSettings settings;
    // The size and place the window was left at (Qt moves a place saved on another
    // screen into this one); the default size the first time.
    if (!restoreGeometry(settings.value("window/geometry").toByteArray())) {
        // On a screen with less room the window fills it, frame and all, so that the
        // side panels and the status bar are on screen.
        const QSize size(1280, 800);
        const QScreen* s = screen();
        // Where no screen is known the room equals the wanted size, so nothing is cut and the
        // window is not maximised. On a screen with 1024 by 740 free, the size becomes 1024 by 740
        // and the window is maximised, since 1280 is more than 1024.
        const QSize room = s != nullptr ? s->availableGeometry().size() : size;
        resize(size.boundedTo(room));
        if (size.width() > room.width() || size.height() > room.height()) setWindowState(Qt::WindowMaximized);
    }
    if (!restoreState(settings.value("window/state").toByteArray())) {
        // The first run: the picture takes the larger share of the width, the numbers
        // and the charts share the right side.
        resizeDocks({m_controlsDock, m_numbersDock}, {ControlsWidth(width()), SideWidth(width())}, Qt::Horizontal);
        resizeDocks({m_numbersDock, m_chartsDock}, {height() / 3, height() * 2 / 3}, Qt::Vertical);
    }
    m_lastFolder = settings.value("files/lastFolder").toString();
    // A list in the old form becomes the first entries of the new one, once; the rest
    // of it is dropped, and the new list skips damaged values as it reads.
    if (settings.contains(kOldRecentKey)) {
        const QStringList old = settings.value(kOldRecentKey).toStringList();
        // The old key goes whether or not its paths are used, so this runs once per settings file.
        // Paths are carried over only when the new group is still empty: a list already written in
        // the new form is newer and wins.
        settings.remove(kOldRecentKey);
        settings.beginGroup(kRecentGroup);
        if (settings.childKeys().isEmpty())
            for (int i = 0; i < std::min<qsizetype>(old.size(), kMaxRecent); ++i)
                settings.setValue(kRecentEntry.arg(i + 1), old.at(i));
        settings.endGroup();
    }
    m_recent.ReadList(settings);
    m_recentSessions.ReadList(settings);
    const int mode = settings.value("view/mode", 0).toInt();
    // Calls trigger and not setChecked, because the mode itself is set in the triggered handler. A
    // stored number that matches no entry leaves the view in the mode it has.
    for (QAction* a : m_modeGroup->actions())
        if (a->data().toInt() == mode) a->trigger();
    const QString zoom = settings.value("view/zoom", "fit").toString();
    // The zoom is stored as the word fit or as a number. Text that is not a number is passed over
    // and the view keeps its zoom.
    if (zoom != "fit") {
        bool ok = false;
        const double z = zoom.toDouble(&ok);
        if (ok) m_view->SetZoom(z);
    }
    m_gridAction->setChecked(settings.value("view/grid", false).toBool());
    // Comes after the mode has been restored, since SetPaneCount reads the view's mode to decide
    // whether the panes flicker.
    SetPaneCount(settings.value("view/panes", 1).toInt());
    m_estimateAxisAction->setChecked(settings.value("charts/rateEstimate", false).toBool());
    m_referenceCurves->Choose(settings.value("charts/referenceCurves").toStringList());
    m_msssimAction->setChecked(settings.value("metrics/msssim", false).toBool());
    m_ssimulacra2Action->setChecked(settings.value("metrics/ssimulacra2", false).toBool());
    // Kept as asked even in a build without libjxl, where it stays off.
    m_butteraugliAction->setChecked(m_butteraugliAction->isEnabled() &&
                                    settings.value("metrics/butteraugli", false).toBool());
    RebuildRecentMenu();
    RebuildRecentSessionMenu();
}

void LabWindow::SaveSettings() const {
    QSettings settings;
    settings.setValue("window/geometry", saveGeometry());
    settings.setValue("window/state", saveState());
    settings.setValue("files/lastFolder", m_lastFolder);
    settings.setValue("view/mode", static_cast<int>(m_view->GetMode()));
    settings.setValue("view/panes", m_paneCount);
    // Fitting to the window is stored as a word and not as the factor of the moment, so that on
    // the next start the picture fits whatever size the window then has.
    settings.setValue("view/zoom", m_view->FitsWindow() ? QString("fit") : QString::number(m_view->Zoom()));
    settings.setValue("view/grid", m_gridAction->isChecked());
    settings.setValue("charts/rateEstimate", m_estimateAxisAction->isChecked());
    settings.setValue("charts/referenceCurves", m_referenceCurves->ChosenNames());
    settings.setValue("metrics/msssim", m_msssimAction->isChecked());
    settings.setValue("metrics/ssimulacra2", m_ssimulacra2Action->isChecked());
    if (m_butteraugliAction->isEnabled()) settings.setValue("metrics/butteraugli", m_butteraugliAction->isChecked());
}

MetricChoice LabWindow::ChosenMetrics() const {
    // The choice for the worker, the charts, the reference curves and the region alike, so that
    // their numbers cover the same metrics. A metric that the build lacks is left out even if its
    // entry were ticked.
    MetricChoice choice;
    choice.msssim = m_msssimAction->isChecked();
    choice.ssimulacra2 = m_ssimulacra2Action->isChecked();
    choice.butteraugli = m_butteraugliAction->isEnabled() && m_butteraugliAction->isChecked();
    // As mozaro-cli --metrics=butteraugli takes it.
    if (choice.butteraugli)
        choice.butteraugliOf = [](const PixelBuffer& reference, const PixelBuffer& test, const MetricCancel& cancel,
                                  Metrics* metrics) {
            // Only the two figures are taken here; RequestHeat passes true in the same call and
            // takes the map. A failed comparison returns its reason and leaves the figures in the
            // metrics as they were.
            JxlButteraugli::Result r;
            if (const Status status = JxlButteraugli::Compare(reference, test, false, cancel, &r); !status.Ok())
                return status;
            metrics->butteraugliMax = r.maxDistance;
            metrics->butteraugli3Norm = r.norm3;
            return Status{};
        };
    return choice;
}

void LabWindow::OnMetricsChosen() {
    // The new choice goes to the worker before a result is requested again, so that the request is
    // measured with it. While a picture is being opened no request is made, as Adopt makes one for
    // the new picture.
    m_worker->SetMetricChoice(ChosenMetrics());
    m_charts->SetMetricChoice(ChosenMetrics());
    m_referenceCurves->SetMetricChoice(ChosenMetrics());
    // The shown result measured again, with the metrics now chosen.
    if (m_worker->HasSession() && !m_loading) RequestResult(LabWorker::Change::None);
    // The region is measured by this window and not by the worker, so it has to be brought up to
    // date separately.
    UpdateRegion();
}

void LabWindow::AddRecent(const QString& path) {
    m_recent.Add(path);
    // Written at once, so another lab window that opens a file later keeps this one.
    QSettings settings;
    m_recent.WriteList(settings);
    RebuildRecentMenu();
}

void LabWindow::RebuildRecentMenu() {
    m_recentMenu->clear();
    for (int i = 0; i < m_recent.Count(); ++i) {
        const QString path = m_recent.Path(i);
        QString name = QFileInfo(path).fileName();
        // Qt takes a single ampersand in an entry as the mark of a mnemonic and hides it. Doubled
        // it is shown: R&D.png is passed as R&&D.png.
        name.replace(QLatin1Char('&'), QStringLiteral("&&"));
        m_recentMenu
            ->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(name), this, [this, path] { OpenChosen(path); })
            ->setToolTip(Document::ShownPath(path));
    }
    m_recentMenu->setEnabled(m_recent.Count() > 0);
}

void LabWindow::AddRecentSession(const QString& path) {
    // Stored as an absolute path, so that the entry still leads to the file when the lab is
    // started from another folder.
    m_recentSessions.Add(QFileInfo(path).absoluteFilePath());
    QSettings settings;
    m_recentSessions.WriteList(settings);
    RebuildRecentSessionMenu();
}

void LabWindow::RebuildRecentSessionMenu() {
    m_recentSessionMenu->clear();
    for (int i = 0; i < m_recentSessions.Count(); ++i) {
        const QString path = m_recentSessions.Path(i);
        QString name = QFileInfo(path).fileName();
        name.replace(QLatin1Char('&'), QStringLiteral("&&"));
        m_recentSessionMenu
            ->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(name), this, [this, path] { OpenSession(path); })
            ->setToolTip(Document::ShownPath(path));
    }
    m_recentSessionMenu->setEnabled(m_recentSessions.Count() > 0);
}

// Gathers the history, the live step and the state of the view into one record and writes it with
// a hash of the picture file. It fails with a reason when no picture is open, when the file's
// stamp has changed, or when the writing fails; the remembered session path then stays as it was.
Status LabWindow::SaveSession(const QString& path) {
    if (!m_worker->HasSession()) return Status::Error(tr("no picture").toStdString());
    // The hash is taken now, so it must be of the bytes the steps ran on.
    if (PictureStamp(m_path) != m_pictureStamp)
        return Status::Error(tr("the picture %1 has changed since it was opened: open it again first")
                                 .arg(Document::ShownPath(m_path))
                                 .toStdString());
    LabSessionFile session;
    // The history is the worker's copy as queued, not the session's own, so it agrees with the
    // list on screen even while steps are still running.
    const StepHistory history = m_worker->History();
    session.steps = history.Steps();
    session.position = history.Position();
    session.live = ControlsStep();
    session.liveShown = m_trialActive;
    session.compare = static_cast<LabSessionFile::Compare>(m_view->GetMode());  // the same order
    // A zoom left unset means fit to window, and OpenSession reads it that way.
    if (!m_view->FitsWindow()) session.zoom = m_view->Zoom();
    session.scrollX = m_view->Scroll().x();
    session.scrollY = m_view->Scroll().y();
    session.divider = m_view->Divider();
    session.msssim = m_msssimAction->isChecked();
    session.ssimulacra2 = m_ssimulacra2Action->isChecked();
    session.butteraugli = m_butteraugliAction->isChecked();
    if (const Status written = SessionFiles::Write(path, session, m_path); !written.Ok()) return written;
    // Remembered only after the file has been written, so a failed save does not make the next
    // plain Save go to that name.
    m_sessionPath = path;
    AddRecentSession(path);
    return {};
}

bool LabWindow::OpenSession(const QString& path) {
    QString why;
    const std::optional<SessionFiles::Opened> opened = SessionFiles::Read(path, &why);
    if (!opened) {
        ShowError(tr("Cannot open the session %1: %2").arg(Document::ShownPath(path), why));
        return false;
    }
    if (opened->pictureChanged) {
        QMessageBox ask(QMessageBox::Question, tr("Mozaro Lab"),
                        tr("The picture %1 has changed since the session was saved (its SHA-256 differs). Run the "
                           "session's steps on the picture as it is now?")
                            .arg(Document::ShownPath(opened->picture)),
                        QMessageBox::Yes | QMessageBox::No, this);
        // No is the default, so that pressing Enter does not run the steps on a picture they were
        // not made for.
        ask.setDefaultButton(QMessageBox::No);
        if (ask.exec() != QMessageBox::Yes) return false;
    }
    if (m_loading) {
        // A picture still being read is dropped when it arrives.
        ++m_loadJob;
        m_loading = false;
        m_progress->hide();
        m_cancel->hide();
        m_statusLabel->clear();
    }
    // Read in this call and not in the background: the steps below need the new session in place.
    // If it fails, Adopt has shown the reason and nothing of the session file is applied.
    if (!OpenFile(opened->picture)) return false;
    const LabSessionFile& session = opened->session;
    // The metrics are ticked before the steps are run, so that the results are measured with the
    // session's choice and not with the one the window had.
    m_msssimAction->setChecked(session.msssim);
    m_ssimulacra2Action->setChecked(session.ssimulacra2);
    m_butteraugliAction->setChecked(m_butteraugliAction->isEnabled() && session.butteraugli);
    // The steps run as the user ran them: applied in order, then those past the
    // position undone; the worker queues them all.
    for (const LabStep& step : session.steps) {
        // Apply takes its step from the controls, so each step has to pass through them first.
        SetControls(step);
        Apply();
    }
    // With five steps and a saved position of 3 this undoes two, which leaves steps 4 and 5 in the
    // list to be redone.
    for (std::size_t i = session.position; i < session.steps.size(); ++i) Undo();
    SetControls(session.live);
    // Set after the steps and the live controls, because Apply and Undo clear the flag and a
    // change of the controls sets it. The request that follows is needed because setting controls
    // to values they already have sends no signal.
    m_trialActive = session.liveShown;
    RequestResult(LabWorker::Change::None);
    for (QAction* a : m_modeGroup->actions())
        if (a->data().toInt() == static_cast<int>(session.compare)) a->trigger();
    if (session.zoom) {
        // The zoom is set before the scroll position, because the saved position belongs to the
        // picture at that zoom.
        m_view->SetZoom(*session.zoom);
        m_view->SetScroll(QPointF(session.scrollX, session.scrollY));
    } else {
        m_view->FitToWindow();
    }
    m_view->SetDivider(session.divider);
    // Adopt cleared this path when it took the picture, so it can be set only now. From here on a
    // plain Save writes back to the opened session file.
    m_sessionPath = path;
    AddRecentSession(path);
    if (!opened->unknown.isEmpty())
        statusBar()->showMessage(tr("Skipped what this lab does not know: %1").arg(opened->unknown.join(", ")), 8000);
    return true;
}

void LabWindow::OnOpenSession() {
    const QString path = QFileDialog::getOpenFileName(this, tr("Open Session"), m_lastFolder,
                                                      tr("Lab sessions (*.mozlab)") + ";;" + tr("All files (*)"));
    if (!path.isEmpty()) OpenSession(path);
}

void LabWindow::OnSaveSession(bool askName) {
    if (!m_worker->HasSession()) return;
    QString path = m_sessionPath;
    // A name is asked for when the user wants a new one or when the picture has no session file
    // yet. Otherwise Save writes to the known file without a dialog.
    if (askName || path.isEmpty()) {
        const QString proposed =
            !m_sessionPath.isEmpty()
                ? m_sessionPath
                : QDir(m_lastFolder).filePath(QFileInfo(m_path).completeBaseName() + QStringLiteral(".mozlab"));
        path = QFileDialog::getSaveFileName(this, tr("Save Session"), proposed, tr("Lab sessions (*.mozlab)"));
        if (path.isEmpty()) return;
        if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".mozlab");
    }
    if (const Status saved = SaveSession(path); !saved.Ok()) {
        ShowError(tr("Cannot save %1: %2").arg(Document::ShownPath(path), QString::fromStdString(saved.Message())));
    } else {
        statusBar()->showMessage(tr("Saved %1").arg(Document::ShownPath(path)), 5000);
    }
}

bool LabWindow::OpenFile(const QString& path) { return Adopt(LabPictureFile::Load(path), path); }

void LabWindow::JoinLoader() {
    // A thread that has finished its work stays joinable until it is joined, and then the call
    // returns at once. The test is needed because joining a thread that was never started throws,
    // and assigning to one still joinable ends the program.
    if (m_loader.joinable()) m_loader.join();
}

void LabWindow::OpenFileInBackground(const QString& path) {
    // A read cannot be stopped halfway; one still running is waited for, its picture
    // dropped.
    JoinLoader();
    // The number ties the reader to this request. Cancelling, opening a session or opening another
    // file raises m_loadJob, and a picture that arrives with a lower number is thrown away.
    const std::uint64_t job = ++m_loadJob;
    m_loading = true;
    m_statusLabel->setText(tr("Opening %1...").arg(QFileInfo(path).fileName()));
    m_progress->setRange(0, 0);
    m_progress->show();
    m_cancel->show();
    m_loader = std::thread([this, job, path] {
        // Reading is the one thing done on this thread; the window is touched only in the queued
        // call. The loaded picture owns its bitmap through a unique_ptr and cannot be copied, so a
        // shared pointer carries it across.
        auto loaded = std::make_shared<LabPictureFile::Loaded>(LabPictureFile::Load(path));
        // The window is given as the context object, so the call runs on the window's thread, and
        // Qt drops it if the window has been destroyed by then.
        QMetaObject::invokeMethod(
            this,
            [this, job, path, loaded] {
                // The comparison needs no lock: m_loadJob is changed and read on the window's
                // thread, and the reader holds its own copy of the number.
                if (job != m_loadJob) return;
                m_loading = false;
                m_progress->setRange(0, 1000);
                m_progress->hide();
                m_cancel->hide();
                m_statusLabel->clear();
                Adopt(std::move(*loaded), path);
            },
            Qt::QueuedConnection);
    });
}

// Takes a loaded picture into the window in place of the present one. A picture that could not be
// read changes nothing beyond the error shown. After that the old session is given up, and the
// window starts again with no steps, no region, no inspected unit and the live step of the
// controls shown.
bool LabWindow::Adopt(LabPictureFile::Loaded loaded, const QString& path) {
    if (!loaded.bitmap) {
        ShowError(
            tr("Cannot open %1: %2").arg(Document::ShownPath(path), QString::fromStdString(loaded.status.Message())));
        return false;
    }
    // The worker must be idle before the session is replaced, since it reads and writes the
    // session's pixels. Cancelling first keeps the wait short.
    m_worker->Cancel();
    m_worker->DropMaps();
    m_worker->WaitIdle();
    // Empty buffers take the place of the old ones in the curves, the charts and the view. They
    // refer to pixels that go with the old session, and a repaint or a sweep after that would read
    // freed memory.
    m_referenceCurves->SetPicture(PixelBuffer{});
    m_charts->SetPicture(PixelBuffer{});
    m_view->SetPictures(PixelBuffer{}, PixelBuffer{});
    m_diff.reset();
    m_planes.Reset();
    m_blockMap.Clear();
    SetRegion(RegionCoding::Rect{});
    m_heatShown.reset();
    m_heatValues.clear();
    m_mapWanted = 0;
    m_view->SetKey(std::nullopt);
    try {
        // The old session is released before the new one is made, so the two are not in memory
        // together. For a large picture that can decide whether the new session fits.
        m_worker->SetSession(nullptr);
        m_worker->SetSession(std::make_unique<LabSession>(std::move(loaded.bitmap)));
    } catch (const std::bad_alloc&) {
        // Memory ran out while the session was built. The old one is gone already, so the window
        // is left with no picture and UpdateEnabled switches off the actions that need one.
        m_worker->SetSession(nullptr);
        ShowError(tr("Cannot open %1: picture too large for memory").arg(Document::ShownPath(path)));
        UpdateEnabled();
        return false;
    }
    m_outsideName.clear();
    m_path = path;
    m_sessionPath.clear();
    // The exported BMP belonged to the previous picture. Kept, it would appear as the input of the
    // next copied command line.
    m_cliInput.clear();
    m_lastFolder = QFileInfo(path).absolutePath();
    AddRecent(path);
    // Nothing is inspected in the new picture: UpdateInspector reads the negative column as no
    // choice, and StepInspector starts from the middle of the view.
    m_inspectAt = QPoint(-1, -1);
    UpdateInspector();
    const PixelBuffer& original = m_worker->Session()->Original();
    // Filled for a coded file only, in the form photo.mzc — dct:50 (Huffman). It then serves as
    // the window title and as the name of the left picture.
    m_codedCaption =
        loaded.step.isEmpty() ? QString() : QStringLiteral("%1 — %2").arg(QFileInfo(path).fileName(), loaded.step);
    setWindowTitle(tr("%1 - Mozaro Lab").arg(m_codedCaption.isEmpty() ? QFileInfo(path).fileName() : m_codedCaption));
    m_view->SetLabels(WithPlane(OriginalCaption()), WithPlane(tr("Result")));
    m_view->SetPictures(m_planes.Left(original), m_planes.Right(m_worker->Result()));
    m_panes->SetPicture(original, OriginalCaption());
    const QFileInfo info(path);
    m_pictureStamp = PictureStamp(path);
    // The second argument identifies the file by path, size and time of change, so a picture saved
    // anew under the same name gives a different text.
    m_charts->SetPicture(original, QStringLiteral("%1|%2|%3")
                                       .arg(info.absoluteFilePath())
                                       .arg(info.size())
                                       .arg(info.lastModified().toMSecsSinceEpoch()));
    m_referenceCurves->SetPicture(original);
    statusBar()->showMessage(loaded.note, 8000);
    // A new picture opens with the live step shown, so the view compares at once instead of
    // showing the same picture twice.
    m_trialActive = true;
    ShowSteps();
    RequestResult(LabWorker::Change::None);
    return true;
}

LabStep LabWindow::ControlsStep() const {
    // Only index 0 gives the block codec; any other entry gives a wavelet step, a reference
    // codec's included. Callers for which that would be wrong, such as Apply and CodedStep, ask
    // ControlsReference first.
    return LabStep{m_codec->currentIndex() == 0 ? LabStep::Codec::Cosine : LabStep::Codec::Wavelet, m_quality->value()};
}

void LabWindow::SetControls(const LabStep& step) {
    // When codec and quality both differ, two change signals follow and so two requests; the later
    // one counts, as the handlers pass over the earlier one's reports. When neither differs no
    // request is made at all.
    m_codec->setCurrentIndex(step.codec == LabStep::Codec::Cosine ? 0 : 1);
    m_quality->setValue(step.quality);
}

void LabWindow::OnControlsChanged() {
    // Touching a control brings the live step back into the shown result, also after an undo or
    // after a picture was opened as the result. Before a picture is open there is nothing to show
    // it on.
    if (!m_worker->HasSession()) return;
    UpdateInspector();
    m_trialActive = true;
    RequestResult(LabWorker::Change::None);
}

std::string LabWindow::ControlsReference() const { return ReferenceChoice::Chosen(m_codec); }

// The single way to a new result. With Change::None the session stays as it is and only the shown
// result is made again; the other changes move the history as well. It returns before the work is
// done, and the handlers of the worker's signals finish the job.
void LabWindow::RequestResult(LabWorker::Change change) {
    if (!m_worker->HasSession()) return;
    // A step chosen (or a change of the session) goes back from a picture opened as the
    // result to the codecs' results.
    if (m_trialActive || change != LabWorker::Change::None) LeaveOutsideResult();
    const std::string reference = ControlsReference();
    // A reference codec takes this path only as the live result. A change of the history goes on
    // below even while such a codec is chosen, because undo and redo concern the lab's own steps.
    if (change == LabWorker::Change::None && m_trialActive && !reference.empty()) {
        // The whole picture through the codec's file: shown once done, the result
        // before it kept until then and marked as being replaced.
        m_worker->PostReference(reference, m_quality->value());
        m_busy = true;
        m_statusLabel->setText(tr("Coding %1:%2...").arg(QString::fromStdString(reference)).arg(m_quality->value()));
        m_progress->setRange(0, 0);
        m_progress->show();
        m_numbersPanel->MarkMeasuring(ResultCaption());
        // Filling the pattern with an empty string leaves just its ending. The test finds a
        // caption that already has it, so that moving the quality while a file is being coded does
        // not pile up one ending after another.
        const QString coding = tr("%1 (coding...)");
        if (!m_view->RightLabel().endsWith(coding.arg(QString())))
            m_view->SetLabels(WithPlane(OriginalCaption()), coding.arg(m_view->RightLabel()));
        UpdateEnabled();
        return;
    }
    // The step of the controls goes along when it is live or is to be applied. Otherwise none is
    // passed and the result is the session's current picture, as after an undo.
    const bool trial = m_trialActive || change == LabWorker::Change::Apply;
    // The worker moves the session's history as it queues the change, so the list and
    // the actions follow at once, never reading the session while it changes.
    m_worker->Post(change, trial ? std::optional<LabStep>(ControlsStep()) : std::nullopt, m_view->VisibleRect());
    if (change != LabWorker::Change::None) {
        // Counting after the post is in time: the worker's answer is queued to this thread and
        // cannot be handled before this method has returned.
        ++m_changesQueued;
        ShowSteps();
        // A step over the whole picture reports only as it ends: Cancel is offered from
        // the start, the bar moving until the first report.
        m_progress->setRange(0, 0);
        m_progress->show();
        m_cancel->show();
    }
    // The step has moved from the controls into the history. The flag must fall before the caption
    // is made, or the step would be named twice, as dct:50 + dct:50 (live).
    if (change == LabWorker::Change::Apply) m_trialActive = false;
    // The caption names the new result at once; its numbers come later.
    m_numbersPanel->MarkMeasuring(ResultCaption());
    m_busy = true;
    m_statusLabel->setText(tr("Computing..."));
    UpdateEnabled();
}

void LabWindow::Apply() {
    // A reference codec's result is not a step of the session: see UpdateEnabled.
    if (!m_worker->HasSession() || !ControlsReference().empty()) return;
    KeepTrialForCancel();
    RequestResult(LabWorker::Change::Apply);
}

void LabWindow::KeepTrialForCancel() {
    // Saved only when no change is waiting. For two quick undos the second would otherwise store
    // the false that the first has just set, and cancelling would not bring the live step back.
    // The callers invoke this before they clear the flag.
    if (m_changesQueued == 0) m_trialBeforeChange = m_trialActive;
}

void LabWindow::Undo() {
    if (!m_worker->History().CanUndo()) return;
    KeepTrialForCancel();
    // The live step leaves the shown result, so that the user sees the state the history goes back
    // to and not that state with another step on top.
    m_trialActive = false;
    RequestResult(LabWorker::Change::Undo);
}

void LabWindow::Redo() {
    if (!m_worker->History().CanRedo()) return;
    KeepTrialForCancel();
    m_trialActive = false;
    RequestResult(LabWorker::Change::Redo);
}

void LabWindow::BackToOriginal() {
    if (!m_worker->HasSession()) return;
    // Unlike Undo, this does not ask the history whether there is anything to take back. Called
    // with no step in force it still takes the live step off and shows the picture as loaded.
    KeepTrialForCancel();
    m_trialActive = false;
    RequestResult(LabWorker::Change::BackToOriginal);
}

QString LabWindow::ResultCaption() const {
    if (!m_outsideName.isEmpty()) return tr("Result picture: %1").arg(m_outsideName);
    // The steps in force, and the live one: what the shown result is.
    QStringList steps;
    const StepHistory history = m_worker->History();
    // A reference codec codes the picture as loaded, whatever steps are in force (said
    // where there are some).
    if (m_trialActive && !ControlsReference().empty())
        return (history.Position() == 0 ? tr("Result: %1:%2 (live)") : tr("Result: %1:%2 (live, on the original)"))
            .arg(QString::fromStdString(ControlsReference()))
            .arg(m_quality->value());
    // Steps past the position are undone and not named. With dct:50 in force and a live wavelet
    // step at 30 the caption reads Result: dct:50 + wavelet:30 (live).
    for (std::size_t i = 0; i < history.Position(); ++i)
        steps << QString::fromStdString(history.Steps()[i].Text());
    if (m_trialActive) steps << tr("%1 (live)").arg(QString::fromStdString(ControlsStep().Text()));
    return steps.isEmpty() ? tr("Result (no steps)") : tr("Result: %1").arg(steps.join(QStringLiteral(" + ")));
}

QString LabWindow::OriginalCaption() const {
    return m_codedCaption.isEmpty() ? tr("Original") : tr("Original: %1").arg(m_codedCaption);
}

QString LabWindow::CommandLine(bool report) const {
    if (m_path.isEmpty()) return QString();
    // If the tool lies in m_cliFolder and can be run, the command names it by its full path,
    // quoted where needed. Otherwise the bare name is used and the shell looks it up.
    const QFileInfo cli(QDir(m_cliFolder).filePath(QStringLiteral("mozaro-cli")));
    const QString program =
        cli.isFile() && cli.isExecutable() ? ShellQuote(cli.absoluteFilePath()) : QStringLiteral("mozaro-cli");
    // Absolute, so the command runs from any folder; the result goes beside the picture
    // opened.
    const QFileInfo in(m_path);
    const QString out = in.absoluteDir().filePath(in.completeBaseName() + QStringLiteral("-lab.bmp"));
    // Once the original has been exported as a BMP, that file is the input, since mozaro-cli
    // cannot read a coded file. The output name still comes from the opened picture: /p/cat.mzc
    // gives /p/cat-lab.bmp.
    const QString input = m_cliInput.isEmpty() ? in.absoluteFilePath() : m_cliInput;
    // A reference codec's live result: its round trip, which --code prints the numbers of.
    if (m_trialActive && !ControlsReference().empty())
        return QStringList{program, QStringLiteral("--code"), ShellQuote(input), ShellQuote(out),
                           QStringLiteral("%1:%2").arg(QString::fromStdString(ControlsReference())).arg(m_quality->value())}
            .join(' ');
    // The program, the input and the output are the first three words and the steps follow in the
    // order they run. The test further down for more than three words therefore asks whether there
    // is a step at all.
    QStringList words{program, ShellQuote(input), ShellQuote(out)};
    const StepHistory history = m_worker->History();
    for (std::size_t i = 0; i < history.Position(); ++i) words << QString::fromStdString(history.Steps()[i].Text());
    if (m_trialActive) words << QString::fromStdString(ControlsStep().Text());
    // Without a step the runner has nothing to run, and so nothing to report.
    if (report && words.size() > 3) words << QStringLiteral("--report");
    return words.join(' ');
}

void LabWindow::CopyCommandLine(bool report) {
    const QString command = CommandLine(report);
    // The command is empty when no picture is open. The clipboard is then left as it was.
    if (command.isEmpty()) return;
    QApplication::clipboard()->setText(command);
    QString message = tr("Copied: %1").arg(command);
    // mozaro-cli reads every picture file the window opens, but not a coded file.
    if (m_cliInput.isEmpty() && !PictureFile::Recognise(QFile::encodeName(m_path).toStdString()))
        message += tr(" (mozaro-cli reads picture files, not coded files: use File > Export Original as BMP first)");
    statusBar()->showMessage(message, 10000);
}

Status LabWindow::ExportOriginalBmp(const QString& path) {
    if (!m_worker->HasSession()) return Status::Error(tr("no picture").toStdString());
    // The picture as loaded never changes: it is read here while the worker runs.
    const Status saved = LabPictureFile::Save(path, m_worker->Session()->Original());
    // Remembered after a successful save only, so a command line never names a file that was not
    // written. Adopt clears it for the next picture.
    if (saved.Ok()) m_cliInput = QFileInfo(path).absoluteFilePath();
    return saved;
}

void LabWindow::OnExportOriginal() {
    if (!m_worker->HasSession()) return;
    const QString proposed = QDir(m_lastFolder).filePath(QFileInfo(m_path).completeBaseName() + QStringLiteral(".bmp"));
    QString path =
        QFileDialog::getSaveFileName(this, tr("Export Original as BMP"), proposed, tr("BMP picture (*.bmp)"));
    if (path.isEmpty()) return;
    if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".bmp");
    const Status exported = ExportOriginalBmp(path);
    if (!exported.Ok()) {
        ShowError(tr("Cannot save %1: %2").arg(Document::ShownPath(path), QString::fromStdString(exported.Message())));
        return;
    }
    m_lastFolder = QFileInfo(path).absolutePath();
    statusBar()->showMessage(tr("Saved %1; the command line reads it").arg(Document::ShownPath(path)), 8000);
}

void LabWindow::ShowSteps() {
    m_stepList->clear();
    const StepHistory history = m_worker->History();
    auto* original = new QListWidgetItem(tr("Original"), m_stepList);
    QFont bold = original->font();
    bold.setBold(true);
    if (history.Position() == 0) original->setFont(bold);
    for (std::size_t i = 0; i < history.Steps().size(); ++i) {
        auto* item = new QListWidgetItem(
            QStringLiteral("%1. %2").arg(i + 1).arg(QString::fromStdString(history.Steps()[i].Text())), m_stepList);
        // Steps past the position are the ones Redo can bring back and are greyed. With three
        // steps and the position at 2, the second line is bold and the third grey; at position 0
        // the line for the original is bold.
        if (i >= history.Position()) item->setForeground(palette().color(QPalette::Disabled, QPalette::Text));
        if (i + 1 == history.Position()) item->setFont(bold);
    }
    UpdateEnabled();
}

void LabWindow::OnVisibleReady(quint64 request) {
    if (request != m_worker->Latest()) return;
    // The false tells that just the visible part is finished. UpdateRight then acts only if the
    // result itself is shown, as a difference made now would compare pixels not yet computed.
    UpdateRight(false);
    m_view->RefreshPictures();
}

void LabWindow::OnProgress(quint64 request, double fraction) {
    if (request != m_worker->Latest()) return;
    // Leaves the moving bar that RequestResult set, now that a real fraction is known.
    m_progress->setRange(0, 1000);
    m_progress->setValue(static_cast<int>(fraction * 1000));
    m_progress->show();
    m_cancel->show();
}

void LabWindow::OnResultReady(quint64 request, bool complete) {
    if (request != m_worker->Latest()) return;
    // Kept for later: ExportResult looks at it to decide whether the result has to be finished
    // first, and the finished handler to decide whether the note in the status bar stays.
    m_complete = complete;
    m_statusLabel->setText(complete ? tr("Measuring...") : tr("Result incomplete (cancelled)"));
    UpdateRight(true);
    m_view->RefreshPictures();
    // The region is measured on the result, so its numbers are out of date as soon as a new one is
    // in place. It returns at once when no region is drawn.
    UpdateRegion();
    if (!complete) {
        m_numbersPanel->Clear();
    }
    UpdateEnabled();
}

void LabWindow::OnFailed(quint64, const QString& reason) {
    // The numbers shown were of a result that is no longer shown.
    m_numbersPanel->Clear();
    ShowError(reason);
}

// Chooses what stands on the right of the view. The differences and the block maps are made here
// in the call, while the two metric maps are only asked for and arrive later in OnMapReady. It is
// called again after each finished result and after a change of the Show box, the gain or the
// plane.
void LabWindow::UpdateRight(bool wholePicture) {
    const int index = m_show->currentIndex();
    // Difference pictures are made of the whole result, once it is done; the result
    // itself (or its plane) is shown as it comes.
    if (!wholePicture && index != 0) return;
    if (!m_worker->HasSession()) return;
    // The gain is used for the two difference pictures in colour alone. On a single plane the
    // difference is drawn in false colour, where the key gives the values.
    m_gain->setEnabled((index == 1 || index == 2) && !m_planes.IsGrey());
    const PixelBuffer& original = m_worker->Session()->Original();
    if (index == 4 || index == 5) {
        m_blockMap.Clear();
        RequestHeat(index == 4 ? LabMeasures::HeatKind::Butteraugli : LabMeasures::HeatKind::Ssimulacra2);
        return;
    }
    // A map still being made is not wanted any more.
    m_mapWanted = 0;
    // Goes with the map given up above: its values feed the pixel readout and its key explains
    // colours that are about to be replaced.
    m_heatShown.reset();
    m_heatValues.clear();
    m_view->SetKey(std::nullopt);
    // Block maps are kept for their own two entries, where ShowBlockMap makes them anew or clears
    // them. For the others a map left behind would go on adding its block to the readout.
    if (index < 6) m_blockMap.Clear();
    if (index == 0) {
        m_diff.reset();
        m_view->SetRight(m_planes.Right(m_worker->Result()));
        m_view->SetLabels(WithPlane(OriginalCaption()), WithPlane(ResultCaption()));
        return;
    }
    if (index >= 6) {
        m_diff.reset();
        ShowBlockMap(index == 6 ? BlockMapView::Kind::Error : BlockMapView::Kind::Bits);
        return;
    }
    if ((index == 1 || index == 2) && m_planes.IsGrey()) {
        // One plane's difference has one value a pixel: false colour, with its key.
        if (!m_diff) m_diff = Bitmap::Create(original.width, original.height);
        // Without memory for the difference picture the view keeps what it shows. Once made, the
        // bitmap is used again for later results, which have the same size, until another kind of
        // picture is shown or Adopt drops it.
        if (!m_diff) return;
        m_planes.Difference(original, m_worker->Result(), m_diff->Pixels());
        m_heatValues = m_planes.DifferenceValues();
        m_heatName = tr("|difference| on %1").arg(PlaneView::Name(m_planes.Current()));
        m_view->SetKey(m_planes.DifferenceKey());
        m_view->SetRight(m_diff->Pixels());
        m_view->SetLabels(WithPlane(OriginalCaption()), m_heatName + QStringLiteral(": ") + ResultCaption());
        return;
    }
    if (!m_diff) m_diff = Bitmap::Create(original.width, original.height);
    if (!m_diff) return;
    // Indexes 1 and 2 are the differences, and the one left at this point is 3, the SSIM map; the
    // others have returned above.
    const auto mode = index == 1 ? LabMeasures::DiffMode::Abs
                                 : (index == 2 ? LabMeasures::DiffMode::Signed : LabMeasures::DiffMode::Ssim);
    if (!LabMeasures::Difference(original, m_worker->Result(), mode, m_gain->value(), m_diff->Pixels(),
                                 m_worker->Session()->Threads())) {
        statusBar()->showMessage(tr("The SSIM map needs a picture of at least 11 x 11 pixels."), 5000);
    }
    m_view->SetRight(m_diff->Pixels());
    m_view->SetLabels(WithPlane(OriginalCaption()), m_show->currentText() + QStringLiteral(": ") + ResultCaption());
}

void LabWindow::ShowBlockMap(BlockMapView::Kind kind) {
    const PixelBuffer& original = m_worker->Session()->Original();
    bool made = false;
    QString caption = m_show->currentText();
    if (kind == BlockMapView::Kind::Error) {
        made = m_blockMap.MakeError(original, m_worker->Result());
    } else {
        // The coded file's blocks: one block step on the picture as loaded, which
        // never changes (read here while the worker runs).
        QString why;
        const std::optional<LabStep> step = CodedStep(&why);
        // Reached when the shown result is a single step. A wavelet step is coded without such
        // blocks, and a block step at quality 100 does not quantise and has no coded file, so both
        // are turned down with the step's name in the message.
        if (step && (step->codec != LabStep::Codec::Cosine || step->quality > 99))
            why = tr("the coded file of a block step at quality 1 to 99 has blocks; the step shown is %1")
                      .arg(QString::fromStdString(step->Text()));
        if (why.isEmpty() && step) {
            // The map depends on the picture as loaded and on the step alone, so it does not have
            // to wait for the result to be finished.
            made = m_blockMap.MakeBits(original, step->quality, m_worker->Session()->Threads());
            caption += QStringLiteral(" (%1)").arg(QString::fromStdString(step->Text()));
        } else {
            m_blockMap.Clear();
            statusBar()->showMessage(tr("No coded bits: %1").arg(why), 8000);
        }
    }
    // If no map could be made, the plain result takes its place under its own caption, and a map
    // of an earlier result does not stay there unnoticed.
    if (made) {
        m_view->SetKey(m_blockMap.Key());
        m_view->SetRight(m_blockMap.Picture());
        m_view->SetLabels(WithPlane(OriginalCaption()), caption + QStringLiteral(": ") + ResultCaption());
    } else {
        m_view->SetRight(m_planes.Right(m_worker->Result()));
        m_view->SetLabels(WithPlane(OriginalCaption()), WithPlane(ResultCaption()));
    }
}

QString LabWindow::WithPlane(const QString& caption) const {
    if (!m_planes.IsGrey()) return caption;
    return tr("%1 [%2]").arg(caption, PlaneView::Name(m_planes.Current()));
}

const PixelBuffer* LabWindow::ShownMap() const {
    // A block map comes first, as it is kept apart from m_diff, which holds the difference
    // pictures and the metric maps. Null means that the right side shows the result or one of its
    // planes.
    if (m_blockMap.Shown()) return &m_blockMap.Picture();
    return m_diff ? &m_diff->Pixels() : nullptr;
}

void LabWindow::SetPlane(PlanePicture::Plane plane) {
    m_planes.SetPlane(plane);
    // Ticks the entry here too, so that the menu is right when the method is called from somewhere
    // other than its own action.
    for (QAction* a : m_planeGroup->actions()) a->setChecked(a->data().toInt() == static_cast<int>(plane));
    if (!m_worker->HasSession()) return;
    // Both sides change with the plane, the original as well as the result. UpdateRight deals with
    // the right side only, so the pair is set here first and a difference then replaces the right
    // one.
    m_view->SetPictures(m_planes.Left(m_worker->Session()->Original()), m_planes.Right(m_worker->Result()));
    UpdateRight(true);
}

void LabWindow::SetRegion(const RegionCoding::Rect& region) {
    m_region = region;
    m_view->SetRegion(region);
    // An empty region is the sign to clear, and the method ends there without bringing the dock to
    // the front. Adopt relies on that when it drops the region of the previous picture.
    if (region.Empty()) {
        m_regionPanel->Clear();
        return;
    }
    UpdateRegion();
    m_regionDock->show();
    m_regionDock->raise();
}

void LabWindow::UpdateRegion() {
    if (m_region.Empty() || !m_worker->HasSession()) return;
    const PixelBuffer& original = m_worker->Session()->Original();
    const RegionMetrics::Rect rect =
        RegionMetrics::Clip(RegionMetrics::Rect{m_region.x, m_region.y, m_region.w, m_region.h},
                            original.width, original.height);
    // Nothing of the region lies inside the picture. The call below hands SetRegion an empty
    // rectangle, for which it returns before it would come back here, so the two do not go on
    // calling each other.
    if (rect.Empty()) {
        SetRegion(RegionCoding::Rect{});
        return;
    }
    // Measured as mozaro-cli --compare measures the two crops, with the metrics View >
    // Metrics asks for.
    try {
        const Metrics m = RegionMetrics::Measure(original, m_worker->Result(), rect, m_worker->Session()->Threads(),
                                                 ChosenMetrics());
        m_regionPanel->Show(rect, original.height, m);
    } catch (const MetricFailure& failure) {
        m_regionPanel->Clear(tr("Not measured: %1").arg(QString::fromUtf8(failure.what())));
    } catch (const std::bad_alloc&) {
        m_regionPanel->Clear(tr("Not measured: out of memory"));
    }
}

// Asks the worker for a metric map and settles what is shown until it arrives: an older map of the
// same metric stays, and anything else gives way to the result. The caption says that the
// measuring goes on, and OnMapReady replaces it.
void LabWindow::RequestHeat(LabMeasures::HeatKind kind) {
    const bool butteraugli = kind == LabMeasures::HeatKind::Butteraugli;
    m_heatName = butteraugli ? tr("Butteraugli") : tr("SSIMULACRA 2.1 error");
    // The map as mozaro-cli --compare --diff-mode=butteraugli draws it.
    LabMeasures::ButteraugliMapOf butteraugliMap = [](const PixelBuffer& a, const PixelBuffer& b,
                                                      const MetricCancel& cancel, std::vector<float>* map) {
        JxlButteraugli::Result r;
        const Status status = JxlButteraugli::Compare(a, b, true, cancel, &r);
        if (status.Ok()) *map = std::move(r.map);
        return status;
    };
    // A map asked for while the result was being made is of that result once done (or
    // cut short): it is not asked for twice.
    if (m_mapWanted == 0 || m_mapWantedKind != kind || m_mapWantedResult != m_worker->Latest()) {
        // Kind and result are noted beside the request's number, so the next call can tell whether
        // the waiting map is still the right one. A zero in m_mapWanted means that none is
        // awaited.
        m_mapWantedKind = kind;
        m_mapWantedResult = m_worker->Latest();
        m_mapWanted = m_worker->RequestMap(kind, std::move(butteraugliMap));
    }
    // A map of another metric, or a difference, would be read as this one's.
    if (m_heatShown != kind) {
        m_view->SetKey(std::nullopt);
        // The view is turned to the result before the bitmap it was showing is released in the
        // next line. The other order would leave it holding freed pixels.
        m_view->SetRight(m_planes.Right(m_worker->Result()));
        m_diff.reset();
        m_heatShown.reset();
        m_heatValues.clear();
    }
    m_view->SetLabels(WithPlane(OriginalCaption()),
                      tr("%1: %2 (measuring...)").arg(m_show->currentText(), ResultCaption()));
}

void LabWindow::OnMapReady(quint64 mapRequest) {
    // A map that is no longer wanted is ignored: UpdateRight sets the number to zero when another
    // picture is chosen, and a newer request has a higher one.
    if (mapRequest != m_mapWanted || !m_worker->HasSession()) return;
    std::optional<LabWorker::Map> map = m_worker->TakeMap(mapRequest);
    // A newer result asks for its own map.
    if (!map || map->result != m_worker->Latest()) return;
    // Cleared only for a map that is accepted. WaitForMap waits for this zero, and a map turned
    // down above leaves the number for the request that follows.
    m_mapWanted = 0;
    if (map->picture) {
        const HeatMap::Scale& scale = LabMeasures::ScaleOf(map->kind);
        CompareView::Key key;
        key.title = map->kind == LabMeasures::HeatKind::Butteraugli ? tr("Butteraugli distance")
                                                                     : tr("SSIMULACRA 2.1 error (largest of 9 maps)");
        for (double stop : scale.stops) {
            // HeatMap fills the bytes in the pixel buffer's order, blue first, while QColor takes
            // red first, so the indexes run 2, 1, 0. Drawn from the same scale as the map, the key
            // matches its colours.
            std::uint8_t bgr[3];
            HeatMap::Colour(stop, scale, bgr);
            key.stops.push_back(stop);
            key.colours.push_back(QColor(bgr[2], bgr[1], bgr[0]));
        }
        m_view->SetKey(std::move(key));
        m_heatValues = std::move(map->values);
        // Shown before the map it replaces goes.
        m_view->SetRight(map->picture->Pixels());
        m_diff = std::move(map->picture);
        m_heatShown = map->kind;
    } else {
        // No map could be made. The key, the values and an older map go together, so that neither
        // the view nor the readout tells of a measurement that does not belong to this result.
        m_view->SetKey(std::nullopt);
        m_view->SetRight(m_planes.Right(m_worker->Result()));
        m_diff.reset();
        m_heatShown.reset();
        m_heatValues.clear();
        statusBar()->showMessage(
            tr("No %1 map: %2").arg(m_heatName, QString::fromStdString(map->status.Message())), 8000);
    }
    m_view->SetLabels(WithPlane(OriginalCaption()), m_show->currentText() + QStringLiteral(": ") + ResultCaption());
    m_view->RefreshPictures();
}

bool LabWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride && m_exportAction != nullptr) {
        // Qt sends ShortcutOverride before it looks for a shortcut, and a widget that accepts it
        // gets the key for itself. Comparing with the action's own shortcuts, and not with a fixed
        // key, keeps this right when a translation assigns another one.
        const QKeySequence pressed(static_cast<QKeyEvent*>(event)->keyCombination());
        for (const QKeySequence& shortcut : m_exportAction->shortcuts())
            if (shortcut.matches(pressed) == QKeySequence::ExactMatch) {
                event->ignore();  // not taken here: the shortcut goes to the window
                // Returning true keeps the event from the line edit, which would have accepted it.
                // As it stays ignored, Qt goes on to the export action.
                return true;
            }
    }
    return QMainWindow::eventFilter(watched, event);
}

void LabWindow::UpdateEnabled() {
    const bool has = m_worker->HasSession();
    // The history as queued is asked, not the session, so the actions are right as soon as a
    // change is requested and can be called while the worker is running.
    const StepHistory history = m_worker->History();
    m_undoAction->setEnabled(has && history.CanUndo());
    m_redoAction->setEnabled(has && history.CanRedo());
    // Going back to the original is possible exactly when a step is in force, which is what
    // CanUndo tells.
    m_backAction->setEnabled(has && history.CanUndo());
    // A reference codec's result is shown, measured and exported, never applied: the
    // session's steps are the lab's own codecs, each re-run from its step on undo and
    // redo and written as a step on the command line, and a library's file is neither.
    const bool reference = !ControlsReference().empty();
    m_applyAction->setEnabled(has && !reference);
    m_apply->setEnabled(has && !reference);
    const QString applyTip = reference ? tr("A reference codec's result cannot be applied as a step; export it, "
                                            "or copy its command line")
                                       : tr("Add this step to the session");
    m_apply->setToolTip(applyTip);
    m_apply->setAccessibleDescription(applyTip);
    m_applyAction->setToolTip(applyTip);
    m_copyAction->setEnabled(has);
    m_copyReportAction->setEnabled(has);
    m_copy->setEnabled(has);
    m_exportAction->setEnabled(has);
    m_openResultAction->setEnabled(has);
    m_saveSessionAction->setEnabled(has);
    m_saveSessionAsAction->setEnabled(has);
    m_exportOriginalAction->setEnabled(has);
    // The buttons copy the state of the menu actions, so the conditions are written in one place.
    m_undo->setEnabled(m_undoAction->isEnabled());
    m_redo->setEnabled(m_redoAction->isEnabled());
    m_back->setEnabled(m_backAction->isEnabled());
}

void LabWindow::OnPixelHovered(int x, int row) {
    // A negative column is the view's way of saying that the pointer is not on the picture.
    if (x < 0 || !m_worker->HasSession()) {
        m_pixelLabel->clear();
        return;
    }
    const PixelBuffer& original = m_worker->Session()->Original();
    const PixelBuffer& result = m_worker->Result();
    const int y = original.height - 1 - row;  // memory row
    const std::uint8_t* a = original.Pixel(x, y);
    const std::uint8_t* b = result.Pixel(x, y);
    // Y, Cr and Cb as the block codec computes them, before its level shift.
    auto colour = [this](const QString& whose, const std::uint8_t* p) {
        // The buffer holds blue, green and red in that order, and the same order is passed on. The
        // text below names red first, hence p[2] before p[0]. Adding 128 undoes the level shift,
        // so a Y of -128 is read as 0.00.
        const PlaneValues v = ForwardConvert(p[0], p[1], p[2]);
        return tr("%1 RGB %2 %3 %4, Y/Cr/Cb %5 %6 %7")
            .arg(whose)
            .arg(p[2])
            .arg(p[1])
            .arg(p[0])
            .arg(static_cast<double>(v.y) + 128.0, 0, 'f', 2)
            .arg(static_cast<double>(v.cr) + 128.0, 0, 'f', 2)
            .arg(static_cast<double>(v.cb) + 128.0, 0, 'f', 2);
    };
    // The error is the result less the original, channel by channel and in red, green, blue order.
    // The bytes are widened to int so that a darker result gives a negative number: 10 against 12
    // reads -2.
    QStringList parts{tr("x %1, y %2").arg(x).arg(row), colour(tr("original"), a), colour(tr("result"), b),
                      tr("error %1 %2 %3")
                          .arg(int{b[2]} - int{a[2]})
                          .arg(int{b[1]} - int{a[1]})
                          .arg(int{b[0]} - int{a[0]})};
    // What the right picture shows there, where it shows more than the result.
    const int shown = m_show->currentIndex();
    if ((shown == 1 || shown == 2) && m_diff && !m_planes.IsGrey()) {
        const std::uint8_t* d = m_diff->Pixels().Pixel(x, y);
        parts << tr("%1 shows RGB %2 %3 %4").arg(m_show->currentText()).arg(d[2]).arg(d[1]).arg(d[0]);
    } else if (shown == 3 && Ssim::Defined(original)) {
        // Worked out for this one pixel, since the SSIM picture holds colours and not the values
        // behind them. The test before makes sure the picture is no smaller than the window SsimAt
        // needs.
        if (const std::optional<double> ssim = SsimAt(x, y)) parts << tr("SSIM-Y %1").arg(*ssim, 0, 'f', 4);
    }
    if (m_planes.IsGrey()) {
        const PlanePicture::Plane plane = m_planes.Current();
        parts << tr("%1: original %2, result %3")
                     .arg(PlaneView::Name(plane))
                     .arg(PlanePicture::Value(plane, a), 0, 'f', 2)
                     .arg(PlanePicture::Value(plane, b), 0, 'f', 2);
    }
    if (const QString block = m_blockMap.Readout(x, y); !block.isEmpty()) parts << block;
    // The heat values are stored from the top row down, unlike the pixels above, so the screen row
    // is used as it is: at width 100, row 2 and column 5 give index 205. The size is compared
    // first, so that an index is not taken in a list of another length.
    if (!m_heatValues.empty() && m_heatValues.size() == static_cast<std::size_t>(original.width) * original.height)
        parts << tr("%1 %2").arg(m_heatName).arg(m_heatValues[static_cast<std::size_t>(row) * original.width + x], 0,
                                                   'f', 4);
    m_pixelLabel->setText(parts.join(QStringLiteral("   ")));
    m_pixelLabel->setToolTip(m_pixelLabel->text());
}

std::optional<double> LabWindow::SsimAt(int x, int y) const {
    // The map's value there (DiffPicture's SSIM map): the window centred on the pixel,
    // moved inside the picture near its edges as the map's border repeats its nearest
    // value; measured on a copy of the two windows alone.
    const PixelBuffer& original = m_worker->Session()->Original();
    const PixelBuffer& result = m_worker->Result();
    constexpr int kSide = Ssim::kWindow;
    // With a window of 11 in a picture 100 wide, column 50 starts the window at 45, column 2 at 0
    // and column 98 at 89, the last start that fits. The picture must be at least as wide and high
    // as the window, because std::clamp is undefined when its upper limit lies below the lower
    // one.
    const int x0 = std::clamp(x - kSide / 2, 0, original.width - kSide);
    const int y0 = std::clamp(y - kSide / 2, 0, original.height - kSide);
    const std::unique_ptr<Bitmap> a = Bitmap::Create(kSide, kSide);
    const std::unique_ptr<Bitmap> b = Bitmap::Create(kSide, kSide);
    if (!a || !b) return std::nullopt;
    for (int r = 0; r < kSide; ++r) {
        // Copies one row of the window, three bytes a pixel, so 33 bytes for a side of 11.
        // Starting with the window's own corner keeps the copy inside the picture.
        std::copy_n(original.Pixel(x0, y0 + r), 3 * kSide, a->Pixels().Pixel(0, r));
        std::copy_n(result.Pixel(x0, y0 + r), 3 * kSide, b->Pixels().Pixel(0, r));
    }
    // A picture exactly as large as the window has room for one position, so the map has one
    // value, the one at the hovered pixel. Any other size means that it could not be computed, and
    // no value is given.
    const std::vector<double> map =
        Ssim::Map(a->Pixels(), b->Pixels(), Ssim::Channel::Y, 1, CodecExecution::SimdFromEnvironment());
    if (map.size() != 1) return std::nullopt;
    return map[0];
}

QString LabWindow::PixelText() const { return m_pixelLabel->text(); }

const LabMeasures::Numbers& LabWindow::ShownNumbers() const { return m_numbersPanel->Shown(); }

void LabWindow::WaitForResult() {
    // The worker's signals are queued to this thread: let them arrive.
    while (m_busy) {
        // Waiting alone would not end the loop: m_busy falls in a handler whose signal lies in
        // this thread's queue, so the events are processed after the wait. Handlers may start more
        // work in the meantime, and then the loop goes round again.
        m_worker->WaitIdle();
        QCoreApplication::processEvents();
    }
}

void LabWindow::WaitForMap() {
    WaitForResult();
    while (m_mapWanted != 0 && m_worker->HasSession()) {
        m_worker->WaitIdle();
        QCoreApplication::processEvents();
        // Handling the events may have started another result, and the map is made from a finished
        // one, so that result is waited for again. With no session left the loop ends, since no
        // map can come.
        WaitForResult();
    }
}

Status LabWindow::ExportResult(const QString& path) {
    if (!m_worker->HasSession()) return Status::Error(tr("no picture").toStdString());
    WaitForResult();
    // A result whose rest was cancelled is finished first.
    if (!m_complete) {
        // Asking with no change of the history makes the same result once more, this time to its
        // end. Saving without it would write a picture of which a part is not yet computed.
        RequestResult(LabWorker::Change::None);
        WaitForResult();
    }
    // The suffix decides, in upper or lower case: photo.MZC is written as a coded file with the
    // Huffman coder. The arithmetic coder is reached only through its own filter in OnExport.
    if (QFileInfo(path).suffix().compare(QLatin1String("mzc"), Qt::CaseInsensitive) == 0)
        return ExportCoded(path, CodedFile::Coder::Huffman);
    return LabPictureFile::Save(path, m_worker->Result());
}

// Finds the one step that leads from the picture as loaded to the shown result, if there is
// exactly one. Otherwise it returns nothing and, when why is given, fills it with a reason for the
// user.
std::optional<LabStep> LabWindow::CodedStep(QString* why) const {
    // The history as queued: what the window shows, whatever the worker still runs.
    const StepHistory history = m_worker->History();
    if (m_trialActive && !ControlsReference().empty()) {
        if (why != nullptr)
            *why = tr("a reference codec's result is not one of the lab's coded files; export it as a picture, "
                      "or keep its own file with mozaro-cli --code IN OUT CODEC:Q --keep=FILE");
        return std::nullopt;
    }
    // Exactly one step lies behind the result in two cases: a live step with none in force, or one
    // step in force with no live one. A step in force together with a live one makes two and is
    // turned down.
    if (m_trialActive && history.Position() == 0) return ControlsStep();
    if (!m_trialActive && history.Position() == 1) return history.Steps()[0];
    // The reason is optional, as the pointer may be null. The count in it includes the live step:
    // two in force and one live are reported as 3.
    if (why != nullptr)
        *why = history.Position() == 0 ? tr("the shown result is the picture itself, with no step to code")
                                       : tr("a coded file holds one step on the picture as loaded, and the shown "
                                            "result is %1 steps (undo to one, or go back to the original)")
                                             .arg(history.Position() + (m_trialActive ? 1 : 0));
    return std::nullopt;
}

Status LabWindow::ExportCoded(const QString& path, CodedFile::Coder blockCoder) {
    if (!m_worker->HasSession()) return Status::Error(tr("no picture").toStdString());
    QString why;
    // Goes by the step and not by the result's pixels, so the file is coded afresh from the loaded
    // picture and the result need not be finished first.
    const std::optional<LabStep> step = CodedStep(&why);
    if (!step) return Status::Error(why.toStdString());
    // The picture as loaded never changes: it is read here while the worker runs.
    return LabPictureFile::SaveCoded(path, m_worker->Session()->Original(), *step, blockCoder);
}

void LabWindow::OnOpen() {
    const QString path =
        QFileDialog::getOpenFileName(this, tr("Open Picture"), m_lastFolder, LabPictureFile::OpenFilter());
    if (!path.isEmpty()) OpenChosen(path);
}

void LabWindow::OnOpenResult() {
    const QString path =
        QFileDialog::getOpenFileName(this, tr("Open Result Picture"), m_lastFolder, LabPictureFile::OpenFilter());
    if (!path.isEmpty()) OpenResultPicture(path);
}

bool LabWindow::OpenResultPicture(const QString& path) {
    // Refused while a picture is being read, because the original it would be compared with is
    // about to be replaced.
    if (!m_worker->HasSession() || m_loading) return false;
    OutsideResult outside = OutsideResult::Load(path, m_worker->Session()->Original());
    if (!outside.picture) {
        ShowError(tr("Cannot open %1 as the result: %2")
                      .arg(Document::ShownPath(path), QString::fromStdString(outside.status.Message())));
        return false;
    }
    m_lastFolder = QFileInfo(path).absolutePath();
    m_worker->SetOutsideResult(std::move(outside.picture));
    m_outsideName = outside.name;
    // Cleared before the request: RequestResult takes a live step as a wish to leave the outside
    // picture and would drop it again at once.
    m_trialActive = false;
    if (!outside.note.isEmpty()) statusBar()->showMessage(outside.note, 8000);
    RequestResult(LabWorker::Change::None);
    return true;
}

void LabWindow::LeaveOutsideResult() {
    // An empty name means that no outside picture is shown, so the worker is not troubled.
    // RequestResult calls this for live steps and for history changes, in most cases with nothing
    // to do.
    if (m_outsideName.isEmpty()) return;
    m_outsideName.clear();
    m_worker->SetOutsideResult(nullptr);
}

void LabWindow::OpenChosen(const QString& path) {
    // Asks only when steps in force would be lost. A live step alone does not count, as it stays
    // in the controls and is run on the new picture.
    if (m_worker->HasSession() && m_worker->History().Position() > 0) {
        const StepHistory history = m_worker->History();
        QStringList steps;
        for (std::size_t i = 0; i < history.Position(); ++i) steps << QString::fromStdString(history.Steps()[i].Text());
        QMessageBox box(QMessageBox::Question, tr("Mozaro Lab"),
                        tr("Opening %1 drops the steps applied to %2 (%3).")
                            .arg(QFileInfo(path).fileName(), QFileInfo(m_path).fileName(), steps.join(" + ")),
                        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, this);
        // The standard buttons are kept and only renamed, so they keep their roles and their
        // places on the platform, and the clicked one can be told by its standard name.
        box.button(QMessageBox::Save)->setText(tr("&Export Result First..."));
        box.button(QMessageBox::Discard)->setText(tr("&Drop the Steps"));
        box.setDefaultButton(QMessageBox::Cancel);
        box.exec();
        if (box.clickedButton() == box.button(QMessageBox::Save)) {
            // If the export was cancelled or failed, the opening stops here as well, and the
            // picture with its steps is still there to try again.
            if (!OnExport()) return;
        } else if (box.clickedButton() != box.button(QMessageBox::Discard)) {
            return;
        }
    }
    OpenFileInBackground(path);
}

bool LabWindow::OnExport() {
    if (!m_worker->HasSession()) return false;
    const QFileInfo in(m_path);
    const QString proposed = QDir(m_lastFolder).filePath(in.completeBaseName() + QStringLiteral("-result.png"));
    QString filter;
    const QString path =
        QFileDialog::getSaveFileName(this, tr("Export Result"), proposed, LabPictureFile::ExportFilter(), &filter);
    if (path.isEmpty()) return false;
    // A coded filter writes a coded file whatever the name's suffix.
    const bool arithmetic = filter == LabPictureFile::CodedFilter(CodedFile::Coder::Arithmetic);
    // The dialog returns the chosen filter as text, so it is compared with the same functions that
    // made the list. Without a coded filter the name's suffix decides in ExportResult.
    const Status exported =
        arithmetic || filter == LabPictureFile::CodedFilter(CodedFile::Coder::Huffman)
            ? ExportCoded(path, arithmetic ? CodedFile::Coder::Arithmetic : CodedFile::Coder::Huffman)
            : ExportResult(path);
    if (!exported.Ok()) {
        ShowError(tr("Cannot save %1: %2").arg(Document::ShownPath(path), QString::fromStdString(exported.Message())));
        return false;
    }
    // Updated after success only, so that a failed attempt does not move the folder the next
    // dialog starts in.
    m_lastFolder = QFileInfo(path).absolutePath();
    statusBar()->showMessage(tr("Saved %1").arg(Document::ShownPath(path)), 5000);
    return true;
}

void LabWindow::ShowError(const QString& text) {
    // On Qt's offscreen platform there is no one to close a message box, and its modal loop would
    // hold the program for good. The text goes to the status bar instead, where it stays until
    // another message replaces it.
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) {
        statusBar()->showMessage(text);
        return;
    }
    QMessageBox::warning(this, tr("Mozaro Lab"), text);
}

void LabWindow::closeEvent(QCloseEvent* event) {
    // The settings are saved first, while the window still has its place, its size and its docks.
    // Then the background work is stopped and waited for, before the window goes.
    SaveSettings();
    m_referenceCurves->Stop();
    m_charts->Stop();
    m_worker->Cancel();
    m_worker->DropMaps();
    m_worker->WaitIdle();
    event->accept();
}

void LabWindow::resizeEvent(QResizeEvent* event) {
    // The base class lays the docks out for the new size first, and the widths looked at next are
    // the ones that came of it.
    QMainWindow::resizeEvent(event);
    KeepPictureShare();
}

void LabWindow::KeepPictureShare() {
    // The picture is to have at least two fifths of the width: 400 in a window 1000 wide. As long
    // as it has that, the docks stay as the user arranged them.
    if (m_view->width() >= width() * 2 / 5) return;
    QList<QDockWidget*> docks;
    QList<int> widths;
    for (QDockWidget* dock : findChildren<QDockWidget*>()) {
        const Qt::DockWidgetArea area = dockWidgetArea(dock);
        const bool side = area == Qt::LeftDockWidgetArea || area == Qt::RightDockWidgetArea;
        // Floating docks, hidden ones and those at the top or bottom take no width from the
        // picture and are left alone.
        if (dock->isFloating() || !dock->isVisible() || !side) continue;
        const int most = area == Qt::LeftDockWidgetArea ? ControlsWidth(width()) : SideWidth(width());
        // A dock is only ever made narrower here. In a window 1000 wide the limits are 250 on the
        // left and 300 on the right, so a left dock of 320 is cut to 250 and one of 220 is left as
        // it is.
        if (dock->width() <= most) continue;
        docks << dock;
        widths << most;
    }
    if (!docks.isEmpty()) resizeDocks(docks, widths, Qt::Horizontal);
}

void LabWindow::dragEnterEvent(QDragEnterEvent* event) {
    // A drag is accepted as soon as it carries URLs of some kind. Whether one of them is a local
    // file is looked at in dropEvent.
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void LabWindow::dropEvent(QDropEvent* event) {
    for (const QUrl& url : event->mimeData()->urls()) {
        if (url.isLocalFile()) {
            // Accepted before the file is opened, because OpenChosen may stop to ask about the
            // steps, and the program the file was dragged from should not wait for that answer.
            // The first local file is opened and the rest are passed over.
            event->acceptProposedAction();
            OpenChosen(url.toLocalFile());
            return;
        }
    }
}
