/*
 * Shows the measurements of a lab result as one rich text table, with a note above it while newer
 * ones are being taken. MarkMeasuring raises the note and greys the table but leaves its contents,
 * and Show ends that state and rebuilds the whole table from the numbers given. The stale flag and
 * the kept copy of the last numbers link the two calls. Within Show, the step and its coding cost
 * come first, then the metrics, then the tables of bits per coefficient position or per band.
 */
#include "lab/window/NumbersPanel.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>

#include "lab/window/LabPictureFile.h"

namespace {

// PSNR is infinite when two pictures have no error between them, so that case gets a word without
// a unit.
QString Decibels(double db) {
    return std::isinf(db) ? QStringLiteral("inf") : QString::number(db, 'f', 2) + QStringLiteral(" dB");
}

}  // namespace

// The text label is made without a parent because the scroll area takes ownership of it in
// setWidget.
NumbersPanel::NumbersPanel(QWidget* parent) : QWidget(parent), m_note(new QLabel(this)), m_text(new QLabel) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_note->setObjectName("numbersNote");
    m_note->setWordWrap(true);
    m_note->setMargin(6);
    // An explicit minimum takes the place of the label's own size hint, so a long note cannot keep
    // the panel wide.
    m_note->setMinimumWidth(1);
    m_note->hide();
    layout->addWidget(m_note);
    // Scrolled where the window is short (a small screen), so that the panel does not
    // hold the window taller than the screen.
    m_scroll = new QScrollArea(this);
    // The label follows the width of the scroll area, which lets its word wrap take effect.
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidget(m_text);
    m_scroll->setAccessibleName(tr("Numbers"));
    layout->addWidget(m_scroll);
    m_text->setTextFormat(Qt::RichText);
    m_text->setWordWrap(true);
    m_text->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_text->setMargin(6);
}

// Returns the rich text source, tags included; only the non-breaking spaces that Show put into the
// values are turned back to plain ones.
QString NumbersPanel::Text() const {
    return QString(m_text->text()).replace(QStringLiteral("&nbsp;"), QStringLiteral(" "));
}

// The label keeps its last text after Show hides it, so the flag decides whether there is a note.
QString NumbersPanel::Note() const { return m_stale ? m_note->text() : QString(); }

// The wording depends on the numbers last given to Show: without available ones there is no table
// below to speak of.
void NumbersPanel::MarkMeasuring(const QString& what) {
    m_stale = true;
    m_note->setText(m_numbers.available
                        ? tr("Measuring %1... (the numbers below are of the result shown before)").arg(what)
                        : tr("Measuring %1...").arg(what));
    m_note->show();
    m_text->setEnabled(false);  // greyed
}

// `pixels` divides the changed pixel count, so it must be above zero whenever the numbers are
// available. Unavailable numbers empty the table.
void NumbersPanel::Show(const LabMeasures::Numbers& numbers, double pixels) {
    m_stale = false;
    m_note->hide();
    m_text->setEnabled(true);
    m_numbers = numbers;
    const LabMeasures::Numbers& n = m_numbers;
    if (!n.available) {
        m_text->setText(QString());
        return;
    }
    const Metrics& m = n.metrics;
    QString html = QStringLiteral("<table cellspacing=2>");
    auto row = [&html](const QString& name, const QString& value) {
        // A value is kept on one line; the names wrap where the panel is narrow.
        QString whole = value;
        whole.replace(QLatin1Char(' '), QStringLiteral("&nbsp;"));
        // Both texts go in with a single arg call, so a percent sign inside the name or value is
        // not taken for a placeholder.
        html += QStringLiteral("<tr><td>%1</td><td align=right><b>%2</b></td></tr>").arg(name, whole);
    };
    // The step and what it costs first, where a short window shows them without
    // scrolling; the metrics after. The step is the live one, or the one just applied
    // from it.
    const std::optional<LabStep> step = n.step ? n.step : n.applied;
    if (!n.reference.empty()) {
        // A reference codec's file: its size is all there is, no estimate.
        row(tr("Step"), tr("%1 (live)").arg(QString::fromStdString(n.reference)));
        row(tr("Coded file"), tr("%1 bytes").arg(n.rate.coded.bytes));
        row(tr("Coded rate"), tr("%1 bpp").arg(n.rate.coded.bpp, 0, 'f', 4));
        row(tr("Coder"), QString::fromStdString(n.referenceLibrary).toHtmlEscaped());
        // The ratio is taken against 24 bits a pixel: 1.5 bpp reads 16.0 : 1. A zero rate gets no
        // row, as it cannot be divided by.
        if (n.rate.coded.bpp > 0)
            row(tr("Compression ratio"), QStringLiteral("%1 : 1").arg(24.0 / n.rate.coded.bpp, 0, 'f', 1));
    } else if (step) {
        const QString text = QString::fromStdString(step->Text());
        row(tr("Step"), n.step ? tr("%1 (live)").arg(text) : tr("%1 (applied)").arg(text));
    }
    if (!n.reference.empty()) {
        // Its file's rows came above.
    } else if (!step) {
        row(tr("Rate estimate"), tr("n/a (no live step)"));
    } else if (!n.rate.available) {
        row(tr("Coded file"), tr("n/a (not quantised)"));
        row(tr("Rate estimate"), tr("n/a (not quantised)"));
    } else {
        const CodedSize& coded = n.rate.coded;
        // Pending is tested first, so a size still to come reads as being measured and not as n/a.
        if (n.codedPending) {
            row(tr("Coded file"), tr("measuring..."));
        } else if (!coded.available) {
            row(tr("Coded file"), tr("n/a"));
        } else {
            row(tr("Coded file"), tr("%1 bytes").arg(coded.bytes));
            row(tr("Coded rate"), tr("%1 bpp").arg(coded.bpp, 0, 'f', 4));
            // Any coder name other than "huffman" is shown as the context coder.
            row(tr("Coder"),
                LabPictureFile::CoderName(std::string_view(n.rate.coder) == "huffman" ? CodedFile::Coder::Huffman
                                                                                      : CodedFile::Coder::Context));
        }
        row(tr("Rate estimate"), tr("%1 bpp(est)").arg(n.rate.bpp, 0, 'f', 4));
        // The coded file's ratio where it is known, the estimate's until then.
        if (coded.available && coded.bpp > 0) {
            row(tr("Compression ratio"), QStringLiteral("%1 : 1").arg(24.0 / coded.bpp, 0, 'f', 1));
        } else {
            row(tr("Compression ratio"), tr("%1 : 1 (est)").arg(n.rate.CompressionRatio(), 0, 'f', 1));
        }
        row(tr("Zero coefficients"), QStringLiteral("%1 %").arg(100.0 * n.rate.zeroFraction, 0, 'f', 1));
    }
    row(tr("PSNR"), Decibels(m.psnr));
    row(tr("PSNR R"), Decibels(m.psnrR));
    row(tr("PSNR G"), Decibels(m.psnrG));
    row(tr("PSNR B"), Decibels(m.psnrB));
    row(tr("PSNR Y"), Decibels(m.psnrY));
    row(tr("SSIM-Y"), m.ssimY ? QString::number(*m.ssimY, 'f', 5) : tr("n/a"));
    row(tr("SSIM-RGB"), m.ssimRgb ? QString::number(*m.ssimRgb, 'f', 5) : tr("n/a"));
    // The metrics asked for in View > Metrics, measured after the rest.
    auto further = [&](const QString& name, const std::optional<double>& value, int places) {
        // Pending hides even a value that is present; once it clears, a metric left without a
        // value reads n/a.
        row(name, n.furtherPending ? tr("measuring...") : value ? QString::number(*value, 'f', places) : tr("n/a"));
    };
    // The rows follow what these numbers were asked for, so a metric that was not chosen has no
    // row at all.
    if (m.asked.msssim) further(tr("MS-SSIM Y"), m.msssimY, 5);
    if (m.asked.ssimulacra2) further(tr("SSIMULACRA 2.1"), m.ssimulacra2, 2);
    if (m.asked.butteraugli) {
        further(tr("Butteraugli max"), m.butteraugliMax, 3);
        further(tr("Butteraugli 3-norm"), m.butteraugli3Norm, 3);
    }
    row(tr("MSE"), QString::number(m.mse, 'f', 4));
    row(tr("Maximum error"), QString::number(m.maxAbsError));
    // 5000 changed of 20000 pixels reads "5000 (25.0 %)".
    row(tr("Changed pixels"), QStringLiteral("%1 (%2 %)")
                                  .arg(m.changedPixels)
                                  .arg(100.0 * static_cast<double>(m.changedPixels) / pixels, 0, 'f', 1));
    html += QStringLiteral("</table>");
    if (!n.furtherFailure.empty())
        html += QStringLiteral("<p>%1</p>")
                    .arg(tr("Not measured: %1").arg(QString::fromStdString(n.furtherFailure).toHtmlEscaped()));
    if (step && n.rate.available && step->codec == LabStep::Codec::Cosine) {
        // A small heat map: darker cells cost more bits.
        double most = 0;
        for (double b : n.positionBits) most = std::max(most, b);
        html += QStringLiteral("<p>%1</p>")
                    .arg(tr("Bits per block at each coefficient position (Y + Cr + Cb; DC top left):"));
        html += QStringLiteral("<table cellspacing=0 cellpadding=2>");
        for (int u = 0; u < 8; ++u) {
            html += QStringLiteral("<tr>");
            for (int v = 0; v < 8; ++v) {
                // The 64 positions are stored row by row: u = 1, v = 2 is entry 10.
                const double b = n.positionBits[8 * u + v];
                // The costliest cell gets 55 and a free one 255; half the highest cost gives 155.
                // When every cell is zero the division is skipped and all stay at 255.
                const int shade = most > 0 ? static_cast<int>(255 - 200 * b / most) : 255;
                // The shade fills red and green while blue stays full, so 155 gives #9b9bff. Below
                // 128 the cell is dark enough to need white digits.
                html += QStringLiteral("<td align=right bgcolor=#%1%1ff><font color=%2>%3</font></td>")
                            .arg(shade, 2, 16, QChar('0'))
                            .arg(shade < 128 ? QStringLiteral("white") : QStringLiteral("black"))
                            .arg(b, 0, 'f', b < 10 ? 1 : 0);
            }
            html += QStringLiteral("</tr>");
        }
        html += QStringLiteral("</table>");
    }
    if (step && n.rate.available && !n.bandBpp.empty()) {
        html += QStringLiteral("<p>%1</p><table cellspacing=2>").arg(tr("Bits per pixel by band:"));
        static const char* const kinds[] = {"HL", "LH", "HH"};
        // Entry 0 is the low band and each level after it takes three entries in the order of
        // `kinds`: entry 5 gives (5 - 1) / 3 + 1 = 2 and 4 % 3 = 1, so "level 2 LH".
        for (std::size_t b = 0; b < n.bandBpp.size(); ++b) {
            const QString name =
                b == 0 ? tr("low band") : tr("level %1 %2").arg((b - 1) / 3 + 1).arg(QLatin1String(kinds[(b - 1) % 3]));
            html +=
                QStringLiteral("<tr><td>%1</td><td align=right>%2</td></tr>").arg(name).arg(n.bandBpp[b], 0, 'f', 4);
        }
        html += QStringLiteral("</table>");
    }
    m_text->setText(html);
}
