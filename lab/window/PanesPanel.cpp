/*
 * Runs up to four coding steps side by side on one picture and shows each result in its own pane.
 * A changed step bar, a new picture or a newly shown pane leads to Run, which marks the pane as
 * computing and hands its step to the runner; the runner's ready signal then brings OnReady, which
 * replaces the pane's content with the outcome. Pane, bar and chosen flag share one index. Run
 * ignores panes beyond the grid's count, so a hidden pane keeps its step and catches up when it is
 * shown again.
 */
#include "lab/window/PanesPanel.h"

#include <QVBoxLayout>

#include <algorithm>

#include "lab/window/PaneGrid.h"
#include "lab/window/PaneRunner.h"
#include "lab/window/PaneStepBar.h"

namespace {

// The grid a pane's result is drawn with: the lab codec's unit; a reference codec's
// blocks are taken as 8 x 8.
int GridUnit(const LabStep& step, const std::string& reference) {
    // The 16 needs both an empty reference and the wavelet codec: a reference result gets 8
    // whatever codec its step holds.
    return reference.empty() && step.codec == LabStep::Codec::Wavelet ? 16 : 8;
}

}  // namespace

PanesPanel::PanesPanel(QWidget* parent)
    : QWidget(parent), m_grid(new PaneGrid(this)), m_runner(std::make_unique<PaneRunner>()) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_grid);
    // No more room asked of the window than the compare view asks, whose place this
    // takes: the panes share what there is.
    setMinimumSize(200, 150);
    for (int i = 0; i < PaneGrid::kMaxPanes; ++i) {
        auto* bar = new PaneStepBar;
        m_bars[static_cast<std::size_t>(i)] = bar;
        m_grid->SetHeader(i, bar);
        connect(bar, &PaneStepBar::changed, this, [this, i] { Run(i); });
    }
    connect(m_runner.get(), &PaneRunner::ready, this, &PanesPanel::OnReady);
}

// Defined here because the unique_ptr must see the whole PaneRunner to delete it, and the header
// only declares it.
PanesPanel::~PanesPanel() = default;

void PanesPanel::SetPicture(const PixelBuffer& original, const QString& caption) {
    m_hasPicture = original.base != nullptr;
    std::shared_ptr<const Bitmap> copy;
    // Runner and grid share this one copy; without a picture both are given null.
    if (m_hasPicture) copy = std::make_shared<Bitmap>(original);
    m_runner->SetOriginal(copy);
    m_grid->SetOriginal(copy, caption);
    for (int i = 0; i < m_grid->Count(); ++i) Run(i);
}

void PanesPanel::SetCount(int count, const LabStep& live) {
    count = std::clamp(count, 1, PaneGrid::kMaxPanes);
    const LabStep::Codec other = live.codec == LabStep::Codec::Cosine ? LabStep::Codec::Wavelet : LabStep::Codec::Cosine;
    const std::int32_t half = std::max(1, live.quality / 2);
    // From Cosine at 50 the panes start at Cosine 50, Wavelet 50, Cosine 25 and Wavelet 25.
    // Quality 1 halves to 0 and is raised back to 1.
    const LabStep starts[] = {live, {other, live.quality}, {live.codec, half}, {other, half}};
    const int before = m_grid->Count();
    // The count must change before the loop, as Run returns at once for a pane the grid does not
    // show yet.
    m_grid->SetCount(count);
    for (int i = 0; i < count; ++i) {
        const auto k = static_cast<std::size_t>(i);
        if (!m_chosen[k]) {
            m_chosen[k] = true;
            m_bars[k]->SetStep(starts[k]);
            Run(i);
        } else if (i >= before) {
            // A returning pane keeps its step but may have missed a new picture while hidden.
            Run(i);
        }
    }
}

void PanesPanel::SetStep(int pane, const LabStep& step) {
    const auto k = static_cast<std::size_t>(pane);
    m_chosen[k] = true;
    m_bars[k]->SetStep(step);
    // The bar does not report a step set by code, so the run is started here.
    Run(pane);
}

bool PanesPanel::SetReference(int pane, const std::string& name, int quality) {
    const auto k = static_cast<std::size_t>(pane);
    m_chosen[k] = true;
    if (!m_bars[k]->SetReference(name, quality)) return false;
    Run(pane);
    return true;
}

LabStep PanesPanel::Step(int pane) const { return m_bars[static_cast<std::size_t>(pane)]->Step(); }

std::string PanesPanel::StepText(int pane) const { return m_bars[static_cast<std::size_t>(pane)]->Text(); }

void PanesPanel::Wait() { m_runner->Wait(); }

void PanesPanel::Run(int pane) {
    if (!m_hasPicture || pane >= m_grid->Count()) return;
    const LabStep step = Step(pane);
    const std::string reference = m_bars[static_cast<std::size_t>(pane)]->Reference();
    // Until its result comes the pane says what it is making.
    PaneContent content = m_grid->Content(pane);
    content.caption = tr("%1 (computing...)").arg(QString::fromStdString(StepText(pane)));
    content.numbers.clear();
    content.gridUnit = GridUnit(step, reference);
    m_grid->SetContent(pane, content);
    m_runner->Run(pane, step, reference);
}

QString PanesPanel::NumbersLine(std::optional<double> bpp, double psnr, std::optional<double> ssim) {
    const QString rate = bpp ? tr("%1 bpp").arg(*bpp, 0, 'f', 3) : tr("bpp n/a");
    const QString s = ssim ? QString::number(*ssim, 'f', 4) : tr("n/a");
    return tr("%1 · PSNR %2 dB · SSIM %3").arg(rate, QString::number(psnr, 'f', 2), s);
}

void PanesPanel::OnReady(int pane) {
    const auto& outcome = m_runner->Result(pane);
    if (!outcome) return;
    PaneContent content;
    // Named from the outcome, not from the bar, which may have been changed since the run was
    // asked for.
    const QString step = QString::fromStdString(
        outcome->reference.empty() ? outcome->step.Text()
                                   : outcome->reference + ":" + std::to_string(outcome->step.quality));
    if (!outcome->picture) {
        content.caption = tr("%1: %2").arg(step, outcome->failure);
    } else {
        const LabMeasures::Numbers& n = outcome->numbers;
        content.picture = outcome->picture;
        content.caption = step;
        content.gridUnit = GridUnit(outcome->step, outcome->reference);
        std::optional<double> bpp;
        // The estimate comes first; the coded file's rate is used only without one, and with
        // neither the line reads "bpp n/a".
        if (n.rate.available) {
            bpp = n.rate.bpp;
        } else if (n.rate.coded.available) {
            bpp = n.rate.coded.bpp;
        }
        content.numbers = NumbersLine(bpp, n.metrics.psnr, n.metrics.ssimY);
    }
    m_grid->SetContent(pane, std::move(content));
}
