#pragma once

#include <QString>
#include <QWidget>

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "core/PixelBuffer.h"
#include "lab/LabStep.h"
#include "lab/window/PaneContent.h"

class PaneGrid;
class PaneRunner;
class PaneStepBar;

// The lab's pane mode: a pane grid whose every pane shows the result of its own step
// on the picture as loaded, with the step's bar above it and its bits per pixel (the
// rate estimate), PSNR and SSIM under its caption.
class PanesPanel : public QWidget {
    Q_OBJECT
public:
    explicit PanesPanel(QWidget* parent = nullptr);
    ~PanesPanel() override;

    // The picture the panes' steps run on (copied), and its caption; an empty one
    // clears them.
    void SetPicture(const PixelBuffer& original, const QString& caption);
    // Shows `count` panes (2..4); panes shown for the first time start from steps
    // around `live`: its own, the other codec's at its quality, then both at half of it.
    void SetCount(int count, const LabStep& live);
    void SetStep(int pane, const LabStep& step);
    // A reference codec's result in the pane; false where this build lacks the codec.
    bool SetReference(int pane, const std::string& name, int quality);
    LabStep Step(int pane) const;
    // What the pane shows: "dct:50", or "webp:50" for a reference codec.
    std::string StepText(int pane) const;
    PaneGrid* Grid() const { return m_grid; }
    // Blocks until every pane's result asked for is shown (tests).
    void Wait();

    // A pane's line of numbers: bits per pixel (the rate estimate of the lab's codecs,
    // the coded file's of a reference codec; none where there is neither),
    // PSNR and SSIM on Y (none below 11 x 11 pixels).
    static QString NumbersLine(std::optional<double> bpp, double psnr, std::optional<double> ssim);

private:
    void OnReady(int pane);
    void Run(int pane);

    PaneGrid* m_grid;
    std::unique_ptr<PaneRunner> m_runner;
    std::array<PaneStepBar*, 4> m_bars{};
    std::array<bool, 4> m_chosen{};  // the pane has had a step
    bool m_hasPicture = false;
};
