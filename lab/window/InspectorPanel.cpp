#include "lab/window/InspectorPanel.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

#include "lab/session/BlockInspection.h"

namespace {

// `v` to `decimals` places. A value that rounds to zero is written "0", whatever its
// sign: a tiny negative coefficient or a quantised -0 would otherwise read "-0.0".
QString Number(double v, int decimals) {
    QString text = QString::number(v, 'f', decimals);
    const auto nonZeroDigit = [](QChar c) { return c >= QLatin1Char('1') && c <= QLatin1Char('9'); };
    if (text.startsWith(QLatin1Char('-')) && std::none_of(text.cbegin(), text.cend(), nonZeroDigit)) text.remove(0, 1);
    return text;
}

}  // namespace

InspectorPanel::InspectorPanel(QWidget* parent) : QWidget(parent), m_plane(new QComboBox(this)) {
    auto* layout = new QVBoxLayout(this);
    m_plane->addItems({tr("Y"), tr("Cr"), tr("Cb")});
    auto* row = new QHBoxLayout;
    auto* label = new QLabel(tr("&Plane:"), this);
    label->setBuddy(m_plane);
    row->addWidget(label);
    row->addWidget(m_plane, 1);
    layout->addLayout(row);
    // The words wrap to the panel's width on their own, above the tables, which are as
    // wide as their numbers (and scroll with the panel where it is narrower).
    m_intro = new QLabel(tr("Zoom in and click a block to see its numbers."), this);
    m_intro->setWordWrap(true);
    m_intro->setMinimumWidth(1);
    m_intro->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_intro);
    m_text = new QLabel;
    m_text->setTextFormat(Qt::RichText);
    m_text->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Sideways only: the panel scrolls up and down as a whole (the dock's pane), the
    // tables as tall as they are.
    m_tables = new QScrollArea(this);
    m_tables->setWidgetResizable(true);
    m_tables->setFrameShape(QFrame::NoFrame);
    m_tables->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_tables->setWidget(m_text);
    layout->addWidget(m_tables, 1);
    connect(m_plane, qOverload<int>(&QComboBox::currentIndexChanged), this, &InspectorPanel::planeChanged);
}

QString InspectorPanel::Text() const { return m_intro->text() + m_text->text(); }

void InspectorPanel::Show(const PixelBuffer& picture, int x, int y, int quality) {
    const BlockInspection b = BlockInspection::Inspect(picture, x, y, quality);
    const BlockInspection::Plane& p = b.planes[std::max(0, m_plane->currentIndex())];
    // Samples are held bottom-up, as in memory; their table lists them top row first, as
    // the picture is shown, so the block's memory row 7 comes first. The other tables are
    // of frequencies, not picture rows: they keep the lowest at the top left.
    auto table = [](const QString& title, bool pictureRows, auto cell) {
        QString html = QStringLiteral("<p><b>%1</b></p><table cellspacing=0 cellpadding=2 border=1>").arg(title);
        for (int shown = 0; shown < 8; ++shown) {
            const int r = pictureRows ? 7 - shown : shown;
            html += QStringLiteral("<tr>");
            for (int c = 0; c < 8; ++c) html += cell(8 * r + c);
            html += QStringLiteral("</tr>");
        }
        return html + QStringLiteral("</table>");
    };
    m_intro->setText(tr("Block column %1, row %2 (counted from the bottom), at quality %3; samples top row first, "
                        "as the picture is shown; coefficients lowest frequency at the top left.")
                         .arg(b.column)
                         .arg(b.row)
                         .arg(quality));
    QString html = table(tr("Samples"), true, [&](int k) {
        return QStringLiteral("<td align=right>%1</td>")
            .arg(p.present[k] ? Number(p.samples[k], 1) : QStringLiteral("-"));
    });
    html += table(tr("Coefficients before quantisation"), false,
                  [&](int k) { return QStringLiteral("<td align=right>%1</td>").arg(Number(p.coefficients[k], 1)); });
    html += table(tr("Quantiser steps"), false,
                  [&](int k) { return QStringLiteral("<td align=right>%1</td>").arg(Number(p.steps[k], 2)); });
    html += table(b.quantised ? tr("Quantised (%1 zeros)").arg(p.zeros) : tr("Not quantised at quality 100"), false,
                  [&](int k) {
                      const bool zero = p.quantised[k] == 0.0f;
                      return QStringLiteral("<td align=right%1>%2</td>")
                          .arg(zero ? QStringLiteral(" bgcolor=#d8d8d8") : QString(),
                               Number(p.quantised[k], b.quantised ? 0 : 1));
                  });
    m_text->setText(html);
    m_tables->setMinimumHeight(m_text->sizeHint().height() + m_tables->horizontalScrollBar()->sizeHint().height());
}
