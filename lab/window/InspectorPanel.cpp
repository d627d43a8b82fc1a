/*
 * Shows the numbers behind one unit of a picture, an 8 x 8 block or a tile, as rich-text tables
 * for the plane chosen in a combo box. Show and ShowTile run the matching inspection, put the
 * explanation into a plain-text label and hand the finished HTML to SetTables. Both also store the
 * unit's rectangle in m_shown, which switches the arrow keys from scrolling to stepping. Steps and
 * plane changes leave the panel as signals, and the tables stay as they are until Show, ShowTile
 * or Clear is called again.
 */
#include "lab/window/InspectorPanel.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "lab/session/BlockInspection.h"
#include "lab/session/TileInspection.h"

namespace {

// `v` to `decimals` places. A value that rounds to zero is written "0", whatever its
// sign: a tiny negative coefficient or a quantised -0 would otherwise read "-0.0".
QString Number(double v, int decimals) {
    // The sign goes only when no digit from 1 to 9 is left after rounding. With one decimal, -0.04
    // becomes "-0.0" and then "0.0", while -0.06 becomes "-0.1" and keeps its sign.
    QString text = QString::number(v, 'f', decimals);
    const auto nonZeroDigit = [](QChar c) { return c >= QLatin1Char('1') && c <= QLatin1Char('9'); };
    if (text.startsWith(QLatin1Char('-')) && std::none_of(text.cbegin(), text.cend(), nonZeroDigit)) text.remove(0, 1);
    return text;
}

// `text` goes into the HTML unescaped, so it must hold no markup characters. An empty colour
// leaves the attribute out; the space before bgcolor parts it from align.
QString Cell(const QString& text, const QString& colour = QString()) {
    return QStringLiteral("<td align=right%1>%2</td>")
        .arg(colour.isEmpty() ? QString() : QStringLiteral(" bgcolor=") + colour, text);
}

// A table of `rows` x `columns` cells under its title; `index(shown, c)` is the value's
// index for the shown row (0 at the top).
template <typename Index, typename CellOf>
QString Table(const QString& title, int rows, int columns, Index index, CellOf cell) {
    // `cell` gets only the flat index that `index` returns, so the order of the rows is settled by
    // `index` alone. The title is inserted as HTML, with its own numbers already filled in.
    QString html = QStringLiteral("<p><b>%1</b></p><table cellspacing=0 cellpadding=2 border=1>").arg(title);
    for (int shown = 0; shown < rows; ++shown) {
        html += QStringLiteral("<tr>");
        for (int c = 0; c < columns; ++c) html += cell(index(shown, c));
        html += QStringLiteral("</tr>");
    }
    return html + QStringLiteral("</table>");
}

// The grey of a position the threshold reset, and of a quantised zero.
const QString kResetColour = QStringLiteral("#d8d8d8");
// The low band, which the threshold never takes.
const QString kLowColour = QStringLiteral("#cfe3ff");

}  // namespace

InspectorPanel::InspectorPanel(QWidget* parent) : QWidget(parent), m_plane(new QComboBox(this)) {
    auto* layout = new QVBoxLayout(this);
    // The box is still empty here, so its index is -1 and NamePlanes picks the first plane.
    NamePlanes(false);
    auto* row = new QHBoxLayout;
    auto* label = new QLabel(tr("&Plane:"), this);
    label->setBuddy(m_plane);
    row->addWidget(label);
    row->addWidget(m_plane, 1);
    layout->addLayout(row);
    // The words wrap to the panel's width on their own, above the tables, which are as
    // wide as their numbers (and scroll with the panel where it is narrower).
    m_intro = new QLabel(this);
    m_intro->setWordWrap(true);
    // Lets the layout squeeze the label below the width its text would ask for, so a narrow panel
    // wraps the words more instead of being held wide.
    m_intro->setMinimumWidth(1);
    // The words can contain "<", as in the tile text's "|s| < threshold", and their line breaks
    // are newline characters; rich text would misread both.
    m_intro->setTextFormat(Qt::PlainText);
    m_intro->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_intro->installEventFilter(this);
    layout->addWidget(m_intro);
    // Made without a parent because setWidget below hands its ownership to the scroll area.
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
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(tr("Inspector"));
    setAccessibleDescription(
        tr("The numbers of the unit chosen in the compare view; the arrows move to its neighbours"));
    m_plane->setAccessibleName(tr("Plane"));
    m_tables->setAccessibleName(tr("Inspector tables"));
    // A key press goes to the widget with the focus, and a click to select text can put the focus
    // on a label. So the filter sits on the area, its viewport and both labels. The plane box has
    // none and keeps its own use of the keys.
    m_tables->installEventFilter(this);
    m_tables->viewport()->installEventFilter(this);
    m_text->installEventFilter(this);
    connect(m_plane, qOverload<int>(&QComboBox::currentIndexChanged), this, &InspectorPanel::planeChanged);
    // Comes last because it writes to both labels and the scroll area, which must exist by then.
    Clear();
}

void InspectorPanel::NamePlanes(bool wavelet) {
    const QStringList names =
        wavelet ? QStringList{tr("Blue"), tr("Green"), tr("Red")} : QStringList{tr("Y"), tr("Cr"), tr("Cb")};
    // Emptying and refilling the box changes its index, which would emit planeChanged in the
    // middle of Show or ShowTile.
    const QSignalBlocker quiet(m_plane);
    // Read before clear(), which drops the index to -1. The place in the list is kept, not the
    // name: with Cr chosen (1), a switch to a tile chooses Green.
    const int index = std::max(0, m_plane->currentIndex());
    m_plane->clear();
    m_plane->addItems(names);
    m_plane->setCurrentIndex(index);
    m_wavelet = wavelet;
}

void InspectorPanel::Clear() {
    // With no unit shown, the arrows go back to their normal handling.
    m_shown.reset();
    m_intro->setText(tr("Zoom in and click a block to see its numbers."));
    SetTables(QString());
}

void InspectorPanel::SetTables(const QString& html) {
    m_text->setText(html);
    // With the vertical bar off, the area must be as tall as the tables or their lower rows could
    // not be reached. The horizontal bar's height is added so that it covers no row when it
    // appears. The text is set first, since the size hint is taken from it.
    m_tables->setMinimumHeight(html.isEmpty() ? 0
                                              : m_text->sizeHint().height() +
                                                    m_tables->horizontalScrollBar()->sizeHint().height());
}

// The second part is the tables' HTML source, tags included, and nothing separates it from the
// words.
QString InspectorPanel::Text() const { return m_intro->text() + m_text->text(); }

// Emits a step in columns and rows and returns whether the key was used. Up gives -1, the sense of
// rows counted from the top, although the row numbers in the words count from the bottom.
bool InspectorPanel::StepKey(int key) {
    switch (key) {
    case Qt::Key_Left: emit stepRequested(-1, 0); return true;
    case Qt::Key_Right: emit stepRequested(1, 0); return true;
    case Qt::Key_Up: emit stepRequested(0, -1); return true;
    case Qt::Key_Down: emit stepRequested(0, 1); return true;
    default: return false;
    }
}

void InspectorPanel::keyPressEvent(QKeyEvent* event) {
    // Arrow keys can carry the keypad modifier, so it is masked out before the test. Arrows with
    // Shift, Ctrl or Alt are left to the base class.
    if (m_shown && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && StepKey(event->key())) return;
    QWidget::keyPressEvent(event);
}

bool InspectorPanel::eventFilter(QObject* watched, QEvent* event) {
    // The scroll area would take the arrows to scroll; with a unit shown they move it.
    if (event->type() == QEvent::KeyPress && m_shown) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Returning true ends the key's delivery, so the scroll area does not scroll as well. The
        // condition matches keyPressEvent's, so a key acts alike wherever the focus is.
        if ((key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && StepKey(key->key())) return true;
    }
    return QWidget::eventFilter(watched, event);
}

void InspectorPanel::Show(const PixelBuffer& picture, int x, int y, int quality) {
    // The names change only when the last unit was a tile, and before the index is read below.
    if (m_wavelet) NamePlanes(false);
    const BlockInspection b = BlockInspection::Inspect(picture, x, y, quality);
    m_shown = RegionCoding::Rect{b.x, b.y, b.width, b.height};
    // The box's index picks the plane directly, so the order in NamePlanes must match the order of
    // `planes`. An index of -1 falls back to the first.
    const BlockInspection::Plane& p = b.planes[std::max(0, m_plane->currentIndex())];
    // Samples are held bottom-up, as in memory; their tables list them top row first, as
    // the picture is shown, so the block's memory row 7 comes first. The other tables are
    // of frequencies, not picture rows: they keep the lowest at the top left.
    const auto pictureRows = [](int shown, int c) { return 8 * (7 - shown) + c; };
    // The same place has another index in each order: shown row 2, column 3 is 8 * 2 + 3 = 19
    // here, but 8 * 5 + 3 = 43 in pictureRows.
    const auto frequencies = [](int shown, int c) { return 8 * shown + c; };
    m_intro->setText(tr("Block column %1, row %2 (counted from the bottom), at quality %3; samples top row first, "
                         "as the picture is shown; coefficients lowest frequency at the top left.")
                          .arg(b.column)
                          .arg(b.row)
                          .arg(quality));
    QString html;
    // A position not marked present gets a dash, so it can't be mistaken for a real value of 0.
    const auto sample = [&](const float* values, int k) {
        return Cell(p.present[k] ? Number(values[k], 1) : QStringLiteral("-"));
    };
    html += Table(tr("Samples"), 8, 8, pictureRows, [&](int k) { return sample(p.samples, k); });
    html += Table(tr("Coefficients before quantisation"), 8, 8, frequencies,
                  [&](int k) { return Cell(Number(p.coefficients[k], 1)); });
    html += Table(tr("Quantiser steps"), 8, 8, frequencies, [&](int k) { return Cell(Number(p.steps[k], 2)); });
    html += Table(b.quantised ? tr("Quantised (%1 zeros)").arg(p.zeros) : tr("Not quantised at quality 100"), 8, 8,
                  frequencies, [&](int k) {
                      // Unquantised values need not be whole, so they get one decimal. Grey marks
                      // exact zeros: an unquantised 0.04 prints as "0.0" but stays white, while a
                      // -0 compares equal to zero and is greyed.
                      return Cell(Number(p.quantised[k], b.quantised ? 0 : 1),
                                  p.quantised[k] == 0.0f ? kResetColour : QString());
                  });
    // Found before the table is built because its title quotes it. The size counts, not the sign:
    // errors of -3.5 and 2 give 3.5.
    float largest = 0.0f;
    for (int k = 0; k < 64; ++k) largest = std::max(largest, std::abs(p.error[k]));
    html += Table(tr("Reconstruction (the step's pixels in this plane)"), 8, 8, pictureRows,
                  [&](int k) { return sample(p.reconstruction, k); });
    html += Table(tr("Error (reconstruction − sample, largest %1)").arg(Number(largest, 1)), 8, 8, pictureRows,
                  [&](int k) { return sample(p.error, k); });
    SetTables(html);
}

// The inspection lives only for this call; the panel itself keeps just the finished text and the
// unit's rectangle.
void InspectorPanel::ShowTile(const PixelBuffer& loaded, const std::int32_t* const* planes, int x, int y, int quality) {
    if (!m_wavelet) NamePlanes(true);
    // About 20 kB: off the stack.
    const auto t = std::make_unique<TileInspection>(TileInspection::Inspect(loaded, planes, x, y, quality));
    // The arrays have a stride of kSide whatever the tile's size, so a smaller tile must be
    // indexed with kSide and looped over with `rows` and `columns`. With 5 rows, shown row 0
    // starts at kSide * 4.
    const int rows = t->Rows();
    const int columns = t->Columns();
    m_shown = RegionCoding::Rect{t->x, t->y, columns, rows};
    const int plane = std::max(0, m_plane->currentIndex());
    // Every table is of positions in the tile (each result is kept at its sample's
    // place), top row first as the picture is shown.
    const auto shownRow = [rows](int shown, int c) { return TileInspection::kSide * (rows - 1 - shown) + c; };
    // An empty string leaves the cell uncoloured. The reset is tested first, so grey would win
    // over blue.
    const auto marked = [&](int at) {
        return t->workings.reset[at] ? kResetColour : (t->lowBand[at] ? kLowColour : QString());
    };
    // Counts the positions outside the low band, the total that the words set the reset count
    // against: 30 positions with 4 in the low band give 26.
    int details = 0;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) details += t->lowBand[TileInspection::kSide * r + c] ? 0 : 1;
    // The arg calls fill the first string only; the texts joined on after it hold no markers.
    m_intro->setText(tr("Tile column %1, row %2 (counted from the bottom), at quality %3: threshold %4; %5 of %6 "
                         "positions outside the low band reset to 128, %7 of them not 128 before.")
                          .arg(t->column)
                          .arg(t->row)
                          .arg(quality)
                          .arg(Number(t->threshold, 1))
                          .arg(t->Reset())
                          .arg(details)
                          .arg(t->Flattened()) +
                      QLatin1Char('\n') +
                      tr("A position outside the low band whose three planes' results sum to within the threshold "
                         "of 3 × 128 (|s| < threshold) is reset to 128 in every plane. Each result stands at its "
                         "sample's place, top row first. Grey: reset; blue: the low band, never reset.") +
                      // Here, where the words wrap, not under the tables, which may be wider than the pane.
                      QLatin1Char('\n') +
                      tr("HL: detail across the columns, LH: across the rows, HH: both; U: the last sample of an "
                         "odd-sized region, paired with none, outside the low band."));
    QString html;
    // Per band: how many positions, and how many the reset took.
    html += QStringLiteral(
                "<p><b>%1</b></p><table cellspacing=0 cellpadding=2 border=1><tr><th>%2</th><th>%3</th>"
                "<th>%4</th></tr>")
                .arg(tr("Bands (level 1 is the finest)"), tr("Band"), tr("Positions"), tr("Reset"));
    // Levels are stored from 0 and shown from 1, so level 0 with HL reads "HL1". The low band has
    // no number, so its positions share one line in the table of bands.
    const auto bandName = [&](int at) {
        const int level = t->level[at] + 1;
        switch (t->orientation[at]) {
        case TileInspection::Orientation::Low: return tr("L");
        case TileInspection::Orientation::HL: return tr("HL%1").arg(level);
        case TileInspection::Orientation::LH: return tr("LH%1").arg(level);
        case TileInspection::Orientation::HH: return tr("HH%1").arg(level);
        case TileInspection::Orientation::Unpaired: return tr("U%1").arg(level);
        }
        // Reached only by a value that is none of the named orientations. Without a default case,
        // a compiler can warn when a new orientation is left out of the switch.
        return QString();
    };
    // The two lists run in step: counts[i] belongs to names[i]. Bands are listed as first met,
    // from the tile's bottom row upwards.
    QStringList names;
    std::vector<std::pair<int, int>> counts;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            const int at = TileInspection::kSide * r + c;
            const QString name = bandName(at);
            qsizetype i = names.indexOf(name);
            // A band met for the first time is added to both lists at once, which keeps their
            // indices matched.
            if (i < 0) {
                names << name;
                counts.emplace_back(0, 0);
                i = names.size() - 1;
            }
            ++counts[static_cast<std::size_t>(i)].first;
            counts[static_cast<std::size_t>(i)].second += t->workings.reset[at] ? 1 : 0;
        }
    for (qsizetype i = 0; i < names.size(); ++i)
        html += QStringLiteral("<tr><td>%1</td><td align=right>%2</td><td align=right>%3</td></tr>")
                    .arg(names[i])
                    .arg(counts[static_cast<std::size_t>(i)].first)
                    .arg(counts[static_cast<std::size_t>(i)].second);
    html += QStringLiteral("</table>");
    // Makes a cell function for one array. `values` is captured by copy because it is a parameter
    // that is gone once the outer lambda returns; `marked` outlives the tables and can be captured
    // by reference.
    const auto value = [&](const std::int32_t* values) {
        return [&, values](int at) { return Cell(QString::number(values[at]), marked(at)); };
    };
    html += Table(tr("Band of each position"), rows, columns, shownRow,
                  [&](int at) { return Cell(bandName(at), marked(at)); });
    html += Table(tr("Samples"), rows, columns, shownRow, value(t->samples[plane]));
    html += Table(tr("After the decomposition"), rows, columns, shownRow, value(t->workings.decomposed[plane]));
    // One offset serves the three planes, so this table, like the band table, does not change with
    // the chosen plane.
    html += Table(tr("Summed offset s of the three planes (threshold %1)").arg(Number(t->threshold, 1)), rows, columns,
                  shownRow, [&](int at) { return Cell(QString::number(t->offset[at]), marked(at)); });
    html += Table(tr("After the reset"), rows, columns, shownRow, value(t->workings.thresholded[plane]));
    html += Table(tr("Reconstruction (the step's planes; pixels clamp them to 0..255)"), rows, columns, shownRow,
                  value(t->workings.reconstructed[plane]));
    // Like the block's largest error, this must be known before the title is written. The loops
    // stop at the tile's own rows and columns, leaving out unused entries of the array.
    std::int32_t largest = 0;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            largest = std::max(largest, std::abs(t->error[plane][TileInspection::kSide * r + c]));
    html += Table(tr("Error (reconstruction − sample, largest %1)").arg(largest), rows, columns, shownRow,
                  [&](int at) { return Cell(QString::number(t->error[plane][at])); });
    SetTables(html);
}
