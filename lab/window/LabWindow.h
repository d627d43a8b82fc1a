#pragma once

#include <QMainWindow>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <thread>

#include "lab/LabStep.h"
#include "lab/session/LabMeasures.h"
#include "lab/window/BlockMapView.h"
#include "lab/window/CompareView.h"
#include "lab/window/LabPictureFile.h"
#include "lab/window/LabWorker.h"
#include "lab/window/PlaneView.h"
#include "platform/framework/RecentFileList.h"

class ChartPanel;
class CompareArea;
class InspectorPanel;
class NumbersPanel;
class PanesPanel;
class QStackedWidget;
class QTimer;
class QAction;
class QActionGroup;
class QComboBox;
class QDockWidget;
class QLabel;
class QListWidget;
class QMenu;
class QProgressBar;
class RegionPanel;
class QPushButton;
class QSlider;
class QSpinBox;
class QToolButton;
class ReferenceCurves;

// The lab's main window: the compare view in the middle, the controls and the list of
// steps on the left, the numbers on the right, the pixel under the cursor and the
// progress of long work in the status bar.
class LabWindow : public QMainWindow {
    Q_OBJECT
public:
    LabWindow();
    ~LabWindow() override;

    // Opens a picture; false (with the reason in a message) when it cannot be read.
    bool OpenFile(const QString& path);
    // Reads the picture on a thread of its own, with progress and Cancel in the status
    // bar, and opens it once read: the window stays live while a large file decodes.
    void OpenFileInBackground(const QString& path);
    bool Loading() const { return m_loading; }
    // Shows a picture read from `path` as the result, measured against the picture
    // opened as `mozaro-cli --compare` measures two files; false (with the reason in a
    // message) when it cannot be read or is of another size. Choosing a step again
    // goes back to the codec's result.
    bool OpenResultPicture(const QString& path);
    // The name of the file shown as the result, empty when the codec's result shows.
    const QString& OutsideResultName() const { return m_outsideName; }
    // Writes the session (the picture's path and hash, the steps, the live step, the
    // view) as a session file (docs/lab-session-file.md); fails with the reason.
    Status SaveSession(const QString& path);
    // Opens a session file: its picture, its steps and position, its live step and view.
    // False, with the reason in a message, when the file is refused or its picture is
    // missing; a picture changed since the session was saved is said, and opened only
    // when the user agrees.
    bool OpenSession(const QString& path);
    // The session file last saved or opened, empty when the picture was opened alone.
    const QString& SessionPath() const { return m_sessionPath; }

    // Exports the shown result; fails with the reason. A name ending in .mzc writes the
    // shown step as a coded file (ExportCoded, Huffman codes for a block step).
    Status ExportResult(const QString& path);
    // Writes the shown step as a coded file, the bytes of `mozaro-cli --encode`: only
    // when the shown result is one step on the picture as loaded (the live step with
    // none in force, or the one step in force); fails with the reason otherwise.
    Status ExportCoded(const QString& path, CodedFile::Coder blockCoder);
    // That step, or the reason there is none.
    std::optional<LabStep> CodedStep(QString* why) const;

    // What the window shows, for tests and the command line.
    const LabWorker& Worker() const { return *m_worker; }
    LabWorker& Worker() { return *m_worker; }
    // Blocks until the live result of the last request is done (tests).
    void WaitForResult();
    // Whether a metric's map is asked for and not shown yet (the view shows what it
    // showed, noted as being measured).
    bool MapPending() const { return m_mapWanted != 0; }
    // Blocks until the live result and the map asked for are shown (tests).
    void WaitForMap();
    LabStep ControlsStep() const;
    // The reference codec chosen in the Codec list ("webp"), empty for the lab's own.
    std::string ControlsReference() const;
    // The reference codecs' curves on the chart (Charts > Reference Curves).
    ReferenceCurves* ReferenceCurveRun() const { return m_referenceCurves; }
    void SetControls(const LabStep& step);
    bool TrialActive() const { return m_trialActive; }
    // The mozaro-cli command for the steps in force (and the live step), with absolute
    // paths: the program beside this one where it is there, else the name alone (found
    // on PATH); the picture exported by ExportOriginalBmp where there is one, else the
    // picture opened.
    // The mozaro-cli command that gives the shown result; with `report`, one that also
    // prints its numbers (--report; a reference codec's --code prints them anyway).
    QString CommandLine(bool report = false) const;
    // The folder looked in for mozaro-cli; this program's own by default.
    void SetCliFolder(const QString& folder) { m_cliFolder = folder; }
    // Writes the picture as loaded as a BMP file (what mozaro-cli reads), which the
    // command line then names; fails with the reason.
    Status ExportOriginalBmp(const QString& path);
    // The right picture's caption: the steps in force and the live one.
    QString ResultCaption() const;
    // The left picture's caption: of a coded file, its name and step.
    QString OriginalCaption() const;
    CompareView* View() const { return m_view; }
    // The panes (View > Panes) and how many show; 1 is the compare view alone.
    PanesPanel* Panes() const { return m_panes; }
    int PaneCount() const { return m_paneCount; }
    void SetPaneCount(int count);
    // Flickers by itself every `periodMs` milliseconds (View > Auto Flicker); 0 stops.
    void SetAutoFlicker(int periodMs);
    ChartPanel* Charts() const { return m_charts; }
    QString PixelText() const;
    QString InspectorText() const;
    QString NumbersText() const;
    // Whether the numbers shown are of a result before the one shown (the shown one's
    // are being measured), and the panel's note saying so.
    bool NumbersStale() const;
    QString NumbersNote() const;
    const LabMeasures::Numbers& ShownNumbers() const;
    // The picture shown on the right in place of the result (a difference or a
    // metric's map), or null when it shows the result.
    const PixelBuffer* ShownMap() const;
    // The plane View > Plane shows (RGB for the pictures themselves).
    PlanePicture::Plane ShownPlane() const { return m_planes.Current(); }
    void SetPlane(PlanePicture::Plane plane);
    // The region measured (memory coordinates; empty for none), as dragged with Shift.
    void SetRegion(const RegionCoding::Rect& region);
    const RegionCoding::Rect& Region() const { return m_region; }
    RegionPanel* Regions() const { return m_regionPanel; }
    // The per-block map shown (Block error or Coded bits), if one is.
    const BlockMapView& BlockMap() const { return m_blockMap; }
    // The metrics View > Metrics asks for, with the Butteraugli adapter's hook.
    MetricChoice ChosenMetrics() const;

public slots:
    void Apply();
    void Undo();
    void Redo();
    void BackToOriginal();
    void CopyCommandLine(bool report = false);

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    // Keeps the quality spin box from taking the export shortcut for itself.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildActions();
    void BuildControls();
    void BuildNumbers();
    void BuildInspector();
    void BuildCharts();
    void BuildPaneActions(QMenu* view);
    // The compare view, or with panes the first pane (the others follow it).
    CompareView* ShownView() const;
    void ShowZoom();
    // Accessible names, descriptions and the Tab order of the controls.
    void DescribeControls();
    void OnExportChart();
    void OnPixelClicked(int x, int row);
    void UpdateInspector();
    // The inspector moves `dx` units right and `dy` down the screen, staying inside.
    void StepInspector(int dx, int dy);
    void RestoreSettings();
    // Narrows the side docks, down to their first-run widths for this window's width,
    // where the picture has less than two fifths of the width (a window made smaller
    // takes the room from the picture first).
    void KeepPictureShare();
    void SaveSettings() const;
    void AddRecent(const QString& path);
    void RebuildRecentMenu();
    void AddRecentSession(const QString& path);
    void RebuildRecentSessionMenu();
    void OnOpenSession();
    void OnSaveSession(bool askName);

    void OnControlsChanged();
    void RequestResult(LabWorker::Change change);
    void ShowSteps();
    void OnVisibleReady(quint64 request);
    void OnProgress(quint64 request, double fraction);
    void KeepTrialForCancel();
    void OnResultReady(quint64 request, bool complete);
    void OnFailed(quint64 request, const QString& reason);
    void OnPixelHovered(int x, int row);
    // The SSIM-Y map's value at column x, memory row y of the shown result.
    std::optional<double> SsimAt(int x, int y) const;
    void UpdateRight(bool wholePicture);
    // The Show list's per-block maps (Block error, Coded bits) in place of the result.
    void ShowBlockMap(BlockMapView::Kind kind);
    // Measures the region again, of the result shown.
    void UpdateRegion();
    // A caption with the plane shown, where it is not RGB.
    QString WithPlane(const QString& caption) const;
    // Asks the worker for the metric's map of the shown result; the view keeps what it
    // shows (a map of the same metric, else the result) until OnMapReady.
    void RequestHeat(LabMeasures::HeatKind kind);
    // Shows the map asked for last, with its key, or the result and the reason.
    void OnMapReady(quint64 mapRequest);
    void OnMetricsChosen();
    void UpdateEnabled();
    void OnOpen();
    void OnOpenResult();
    // Back to the codec's result from a picture opened as the result.
    void LeaveOutsideResult();
    bool Adopt(LabPictureFile::Loaded loaded, const QString& path);
    void JoinLoader();
    // Exports the shown result as the user chooses; true once it is written.
    bool OnExport();
    // Opens a picture the user chose, once the user has said whether the steps applied
    // to this one may go.
    void OpenChosen(const QString& path);
    void OnExportOriginal();
    void ShowError(const QString& text);

    std::unique_ptr<LabWorker> m_worker;
    std::thread m_loader;
    std::uint64_t m_loadJob = 0;  // the read whose picture is wanted
    bool m_loading = false;
    std::unique_ptr<Bitmap> m_diff;
    PlaneView m_planes;
    BlockMapView m_blockMap;
    RegionCoding::Rect m_region{};
    // The values of the metric's map shown (one a pixel, top row first), for the
    // readout under the cursor; empty when no map is shown.
    std::vector<float> m_heatValues;
    QString m_heatName;
    // The metric whose map m_diff holds, when it holds one.
    std::optional<LabMeasures::HeatKind> m_heatShown;
    std::uint64_t m_mapWanted = 0;  // the worker's map request awaited, 0 for none
    // What it is of: the metric, and the worker's latest request as it was asked.
    LabMeasures::HeatKind m_mapWantedKind = LabMeasures::HeatKind::Butteraugli;
    std::uint64_t m_mapWantedResult = 0;
    QString m_path;
    // The picture as loaded, written as BMP for the command line (empty until then).
    QString m_cliInput;
    QString m_cliFolder;
    // Of a picture opened from a coded file: "photo.mzc — dct:50 (Huffman)".
    QString m_codedCaption;
    // The file shown as the result (OpenResultPicture), empty for the codec's result.
    QString m_outsideName;
    QString m_lastFolder;
    // Shared with the other running lab windows: written at each open, merged under
    // a lock with what they wrote.
    RecentFileList m_recent;
    RecentFileList m_recentSessions;
    QString m_sessionPath;
    // The picture file's size and time of change when it was opened (a session saved
    // later hashes the file, which must still be the one opened).
    QString m_pictureStamp;
    bool m_trialActive = false;
    // Whether a live step was shown before the first of the changes now queued: a
    // cancelled change shows it again.
    bool m_trialBeforeChange = false;
    bool m_busy = false;
    int m_changesQueued = 0;  // session changes posted and not yet done
    bool m_complete = true;   // the shown result is whole

    QStackedWidget* m_centre;
    CompareArea* m_area;
    CompareView* m_view;
    PanesPanel* m_panes;
    int m_paneCount = 1;
    QTimer* m_flickerTimer;
    int m_autoFlickerMs = 0;
    QActionGroup* m_panesGroup = nullptr;
    QActionGroup* m_autoFlickerGroup = nullptr;
    ChartPanel* m_charts = nullptr;
    ReferenceCurves* m_referenceCurves = nullptr;
    QMenu* m_referenceCurveMenu = nullptr;
    QComboBox* m_codec = nullptr;
    QSlider* m_slider = nullptr;
    QSpinBox* m_quality = nullptr;
    QPushButton* m_apply = nullptr;
    QPushButton* m_copy = nullptr;
    QListWidget* m_stepList = nullptr;
    QPushButton* m_undo = nullptr;
    QPushButton* m_redo = nullptr;
    QPushButton* m_back = nullptr;
    NumbersPanel* m_numbersPanel = nullptr;
    InspectorPanel* m_inspector = nullptr;
    QDockWidget* m_inspectorDock = nullptr;
    QDockWidget* m_controlsDock = nullptr;
    QDockWidget* m_numbersDock = nullptr;
    QDockWidget* m_chartsDock = nullptr;
    QDockWidget* m_regionDock = nullptr;
    RegionPanel* m_regionPanel = nullptr;
    QPoint m_inspectAt{-1, -1};  // column and memory row of the inspected block's pixel
    QLabel* m_pixelLabel = nullptr;
    QLabel* m_statusLabel = nullptr;
    QLabel* m_zoomLabel = nullptr;
    QProgressBar* m_progress = nullptr;
    QToolButton* m_cancel = nullptr;
    QComboBox* m_show = nullptr;
    QSpinBox* m_gain = nullptr;

    QAction* m_undoAction = nullptr;
    QAction* m_redoAction = nullptr;
    QAction* m_backAction = nullptr;
    QAction* m_applyAction = nullptr;
    QAction* m_copyAction = nullptr;
    QAction* m_copyReportAction = nullptr;
    QAction* m_exportAction = nullptr;
    QAction* m_openResultAction = nullptr;
    QAction* m_exportOriginalAction = nullptr;
    QAction* m_gridAction = nullptr;
    QAction* m_estimateAxisAction = nullptr;
    QAction* m_msssimAction = nullptr;
    QAction* m_ssimulacra2Action = nullptr;
    QAction* m_butteraugliAction = nullptr;
    QActionGroup* m_modeGroup = nullptr;
    QActionGroup* m_planeGroup = nullptr;
    QMenu* m_recentMenu = nullptr;
    QMenu* m_recentSessionMenu = nullptr;
    QAction* m_saveSessionAction = nullptr;
    QAction* m_saveSessionAsAction = nullptr;
};
