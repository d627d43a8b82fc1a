/*
 * Shows a region's measurements as an HTML table in a label, above a button for clearing it. Show
 * fills the table and keeps the metrics; Clear drops them and puts a hint or a reason in their
 * place, so the button is enabled only while metrics are held. The button just emits
 * clearRequested and leaves the clearing to whoever listens.
 */
#include "lab/window/RegionPanel.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

// A picture without error has an infinite PSNR, shown as "inf" with no unit.
QString Decibels(double db) {
    return std::isinf(db) ? QStringLiteral("inf") : QString::number(db, 'f', 2) + QStringLiteral(" dB");
}

}  // namespace

RegionPanel::RegionPanel(QWidget* parent) : QWidget(parent), m_text(new QLabel(this)), m_clear(new QPushButton(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_text->setObjectName("regionText");
    m_text->setTextFormat(Qt::RichText);
    m_text->setWordWrap(true);
    m_text->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_text->setMargin(6);
    m_text->setMinimumWidth(1);
    layout->addWidget(m_text, 1);
    m_clear->setText(tr("Clear Region"));
    m_clear->setObjectName("clearRegion");
    m_clear->setAccessibleName(tr("Clear region"));
    layout->addWidget(m_clear);
    connect(m_clear, &QPushButton::clicked, this, &RegionPanel::clearRequested);
    Clear();
}

QString RegionPanel::Text() const {
    // Only the non-breaking spaces put in by Show are turned back; the table's tags stay in the
    // text.
    return QString(m_text->text()).replace(QStringLiteral("&nbsp;"), QStringLiteral(" "));
}

void RegionPanel::Clear(const QString& why) {
    m_metrics.reset();
    m_clear->setEnabled(false);
    // The label reads its text as HTML, so a "<" or "&" in a reason must be escaped to show as
    // itself.
    m_text->setText(why.isEmpty() ? tr("Shift+drag over the picture to measure a region.") : why.toHtmlEscaped());
}

void RegionPanel::Show(const RegionMetrics::Rect& rect, std::int32_t pictureHeight, const Metrics& m) {
    m_metrics = m;
    m_clear->setEnabled(true);
    QString html = QStringLiteral("<table cellspacing=2>");
    auto row = [&html](const QString& name, const QString& value) {
        QString whole = value;
        // Non-breaking spaces keep a value such as "35.20 dB" on one line when the panel is
        // narrow.
        whole.replace(QLatin1Char(' '), QStringLiteral("&nbsp;"));
        html += QStringLiteral("<tr><td>%1</td><td align=right><b>%2</b></td></tr>").arg(name, whole);
    };
    // Turns the rectangle's lowest row, counted from the bottom, into its top row counted from the
    // top: in a picture 100 high, y 10 and height 30 give 60.
    const std::int32_t top = pictureHeight - rect.y - rect.height;
    row(tr("Region"), tr("x %1, y %2, %3 × %4").arg(rect.x).arg(top).arg(rect.width).arg(rect.height));
    row(tr("PSNR"), Decibels(m.psnr));
    row(tr("PSNR Y"), Decibels(m.psnrY));
    row(tr("SSIM-Y"), m.ssimY ? QString::number(*m.ssimY, 'f', 5) : tr("n/a (below 11 × 11)"));
    row(tr("SSIM-RGB"), m.ssimRgb ? QString::number(*m.ssimRgb, 'f', 5) : tr("n/a (below 11 × 11)"));
    // A metric that was asked for but has no value shows n/a; one not asked for gets no row.
    auto further = [&](const QString& name, const std::optional<double>& value, int places) {
        row(name, value ? QString::number(*value, 'f', places) : tr("n/a"));
    };
    if (m.asked.msssim) further(tr("MS-SSIM Y"), m.msssimY, 5);
    if (m.asked.ssimulacra2) further(tr("SSIMULACRA 2.1"), m.ssimulacra2, 2);
    if (m.asked.butteraugli) {
        further(tr("Butteraugli max"), m.butteraugliMax, 3);
        further(tr("Butteraugli 3-norm"), m.butteraugli3Norm, 3);
    }
    row(tr("MSE"), QString::number(m.mse, 'f', 4));
    row(tr("Maximum error"), QString::number(m.maxAbsError));
    html += QStringLiteral("</table>");
    m_text->setText(html);
}
