/*
 * Paints two pictures of one size under a shared zoom and place, either split by a divider, in two
 * panes or one at a time, and turns mouse, wheel and key input into changes of that state. The
 * place, m_offset, is the picture point at a pane's top left corner, in picture pixels with rows
 * counted from the top; m_zoom is screen pixels per picture pixel. Code that changes either passes
 * through ClampOffset, then asks for a repaint and emits visibleRectChanged. Rectangles handed in
 * or out count rows from the bottom, as the memory does, so they are flipped on the way.
 */
#include "lab/window/CompareView.h"

#include "lab/window/RegionOutline.h"

#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QStringList>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

// The zoom steps: powers of two and the steps between them, from 1/64 to 32 (a large
// photograph fits a small pane below 1/8).
const double kSteps[] = {1.0 / 64, 1.0 / 32, 1.0 / 16, 0.125, 0.25, 1.0 / 3, 0.5, 2.0 / 3, 1, 1.5,
                         2,        3,        4,        6,     8,    12,      16,  24,      32};

// Grid lines need room: below this many screen pixels per unit they would only darken
// the picture.
constexpr double kMinGridSpacing = 12.0;

// How near the divider (in screen pixels) a press grabs it.
constexpr double kDividerGrab = 6.0;

// How far a key moves the divider, as a share of the view's width.
constexpr double kDividerKeyStep = 0.05;

}  // namespace

CompareView::CompareView(QWidget* parent) : QWidget(parent) {
    // Without tracking, moves with no button held would not arrive, and neither the hovered pixel
    // nor the divider's cursor would follow the mouse.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // Qt then leaves the background unpainted, so paintEvent has to fill the whole exposed area
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(200, 150);
}

// The image only points at the buffer's memory, so the buffer must stay alive for as long as the
// view may paint it. A buffer without a base becomes a null image, which DrawPicture skips.
QImage CompareView::Wrap(const PixelBuffer& pixels) {
    if (pixels.base == nullptr) return QImage();
    // Memory row 0 becomes image row 0: the image is upside down, and the painter's
    // transform turns it the right way up (no copy of the pixels).
    return QImage(pixels.base, pixels.width, pixels.height, static_cast<qsizetype>(pixels.stride),
                  QImage::Format_BGR888);
}

void CompareView::SetPictures(const PixelBuffer& left, const PixelBuffer& right) {
    // Compared before the size is overwritten below. Pictures of the same size keep the zoom and
    // place, so a new result can be looked at in the same spot.
    const bool sameSize = left.width == m_width && left.height == m_height;
    m_left = Wrap(left);
    m_right = Wrap(right);
    // The left picture gives the size for both; a width of 0 stands for no picture in the painting
    // and the pixel lookups.
    m_width = m_left.isNull() ? 0 : left.width;
    m_height = m_left.isNull() ? 0 : left.height;
    if (!sameSize) {
        if (m_fit) {
            FitToWindow();
        } else {
            m_offset = QPointF(0, 0);
            ClampOffset();
        }
    }
    update();
    emit visibleRectChanged();
}

// The size is left as SetPictures set it, and DrawPicture works out its source rows from that, so
// this buffer must have the left picture's dimensions.
void CompareView::SetRight(const PixelBuffer& right) {
    m_right = Wrap(right);
    update();
}

void CompareView::SetLabels(const QString& left, const QString& right) {
    m_leftLabel = left;
    m_rightLabel = right;
    update();
}

void CompareView::SetMode(Mode mode) {
    if (mode == m_mode) return;
    // The centre is taken before m_mode changes, because PaneWidth depends on the mode. For a view
    // 800 wide at zoom 2 and offset 100, the centre is 300; going side by side halves the pane to
    // 400, and the offset becomes 300 - 100 = 200.
    const QPointF centre(m_offset.x() + PaneWidth() / (2 * m_zoom), m_offset.y() + height() / (2 * m_zoom));
    m_mode = mode;
    if (m_fit) {
        FitToWindow();
    } else {
        m_offset = QPointF(centre.x() - PaneWidth() / (2 * m_zoom), centre.y() - height() / (2 * m_zoom));
        ClampOffset();
    }
    update();
    emit visibleRectChanged();
}

void CompareView::SetGrid(bool on, int unit) {
    m_grid = on;
    m_gridUnit = unit;
    update();
}

void CompareView::SetOutline(std::optional<RegionCoding::Rect> outline) {
    m_outline = outline;
    update();
}

void CompareView::SetScroll(QPointF offset) {
    m_offset = offset;
    ClampOffset();
    update();
    emit visibleRectChanged();
}

// Moves the view by the least that brings the rectangle into the pane, and emits nothing if it is
// there already.
void CompareView::EnsureVisible(const RegionCoding::Rect& r) {
    const double paneW = PaneWidth() / m_zoom;
    const double paneH = height() / m_zoom;
    // Display rows of memory rows r.y .. r.y + r.h - 1.
    const double top = m_height - r.y - r.h;
    QPointF to = m_offset;
    auto axis = [](double offset, double first, double size, double pane) {
        // The far edge is dealt with first, so that the near edge wins when the rectangle is
        // larger than the pane. With offset 0 and a pane of 100, a span of 30 from 90 gives 20; a
        // span of 200 from 90 gives 190 and then 90, its start.
        if (first + size > offset + pane) offset = first + size - pane;
        return first < offset ? first : offset;
    };
    to.setX(axis(to.x(), r.x, r.w, paneW));
    to.setY(axis(to.y(), top, r.h, paneH));
    if (to != m_offset) SetScroll(to);
}

void CompareView::SetShowsOriginal(bool original) {
    m_flickerOriginal = original;
    update();
}

void CompareView::SetDivider(double fraction) {
    // The divider is a share of the view's width, so it keeps its relative place on a resize. The
    // clamp takes in drags that leave the widget and key steps past the ends.
    m_divider = std::clamp(fraction, 0.0, 1.0);
    update();
}

// The width of the left pane, or of the whole view outside side by side. Halving rounds down and
// paintEvent gives the right pane the rest: 801 becomes 400 and 401.
int CompareView::PaneWidth() const { return m_mode == Mode::SideBySide ? std::max(1, width() / 2) : width(); }

// Brings m_offset back into range after a change of place, zoom, mode or size. On an axis where
// the picture is smaller than the pane the offset is negative: a picture 101 wide in a pane of 400
// at zoom 1 gives -149.5, which the rounding makes -150. Code that reads m_offset has to allow for
// that.
void CompareView::ClampOffset() {
    const double paneW = PaneWidth() / m_zoom;
    const double paneH = height() / m_zoom;
    auto clampAxis = [](double offset, double picture, double pane) {
        if (picture <= pane) return -(pane - picture) / 2;  // centred
        return std::clamp(offset, 0.0, picture - pane);
    };
    m_offset = QPointF(clampAxis(m_offset.x(), m_width, paneW), clampAxis(m_offset.y(), m_height, paneH));
    // Whole screen pixels: a picture edge halfway through a screen pixel would leave
    // that row or column to the rasteriser's rounding (the top row went missing when
    // a centred picture sat half a pixel off).
    m_offset = QPointF(std::round(m_offset.x() * m_zoom) / m_zoom, std::round(m_offset.y() * m_zoom) / m_zoom);
}

void CompareView::SetOffset(QPointF offset) {
    m_offset = offset;
    ClampOffset();
    update();
    emit visibleRectChanged();
}

// Zooms so that the picture point under `about` stays where it is on the screen. A negative x in
// `about` stands for the middle of the pane, and a place in the right pane is measured from that
// pane's own edge.
void CompareView::SetZoom(double zoom, QPointF about) {
    zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
    if (about.x() < 0) about = QPointF(PaneWidth() / 2.0, height() / 2.0);
    const double paneX = about.x() >= PaneWidth() ? PaneWidth() : 0;
    const QPointF local(about.x() - paneX, about.y());
    // Taken with the old zoom, before m_zoom changes. With offset 10 and a place 100 into the
    // pane, zoom 1 gives point 110; at zoom 2 the offset becomes 110 - 50 = 60. The clamp may
    // still shift the point near the picture's edges.
    const QPointF fixed = m_offset + local / m_zoom;  // the picture point under `about`
    m_zoom = zoom;
    // A zoom chosen by hand ends the fitting, so later resizes keep it.
    m_fit = false;
    m_offset = fixed - local / m_zoom;
    ClampOffset();
    update();
    emit zoomChanged(m_zoom);
    emit visibleRectChanged();
}

// Goes to the next step above the zoom, which need not be a step itself: from a fitted 0.4 it goes
// to 0.5, and ZoomOut goes to 1/3. The factor 1.001 keeps rounding from offering the current step
// again. Past the last step nothing happens.
void CompareView::ZoomIn() {
    for (double s : kSteps)
        if (s > m_zoom * 1.001) return SetZoom(s);
}

void CompareView::ZoomOut() {
    for (auto it = std::rbegin(kSteps); it != std::rend(kSteps); ++it)
        if (*it < m_zoom / 1.001) return SetZoom(*it);
}

void CompareView::FitToWindow() {
    // Stays set until SetZoom clears it; meanwhile a resize, a change of mode or pictures of
    // another size fit again.
    m_fit = true;
    if (m_width > 0 && m_height > 0) {
        // The tighter direction decides: 4000 x 3000 in a pane of 800 x 700 gives the smaller of
        // 0.2 and 0.233. Small pictures are enlarged in the same way.
        const double z = std::min(static_cast<double>(PaneWidth()) / m_width, static_cast<double>(height()) / m_height);
        m_zoom = std::clamp(z, kMinZoom, kMaxZoom);
    }
    m_offset = QPointF(0, 0);
    ClampOffset();
    update();
    emit zoomChanged(m_zoom);
    emit visibleRectChanged();
}

// The part of the picture a pane shows, pixels cut by its edge included, with rows counted from
// the bottom. For a picture 100 high, display rows 10 to 30 become y 70 and height 20. Empty
// without a picture.
RegionCoding::Rect CompareView::VisibleRect() const {
    if (m_width == 0) return {};
    const double x0 = std::max(0.0, std::floor(m_offset.x()));
    const double y0 = std::max(0.0, std::floor(m_offset.y()));
    const double x1 = std::min<double>(m_width, std::ceil(m_offset.x() + PaneWidth() / m_zoom));
    const double y1 = std::min<double>(m_height, std::ceil(m_offset.y() + height() / m_zoom));
    if (x1 <= x0 || y1 <= y0) return {};
    // Display rows y0..y1 from the top are memory rows height - y1 .. height - y0.
    return RegionCoding::Rect{static_cast<std::int32_t>(x0), static_cast<std::int32_t>(m_height - y1),
                              static_cast<std::int32_t>(x1 - x0), static_cast<std::int32_t>(y1 - y0)};
}

// The pixel under a point of the view, with rows counted from the top, or (-1, -1) off the
// picture. Side by side, both panes lead to the same pixel, so callers need not know which one was
// hit.
QPoint CompareView::PixelAt(QPointF p) const {
    if (m_width == 0) return QPoint(-1, -1);
    double x = p.x();
    if (m_mode == Mode::SideBySide && x >= PaneWidth()) x -= PaneWidth();
    // The floor matters left of a centred picture: a bare cast would turn -0.5 into 0 and report
    // the margin as the first column.
    const int px = static_cast<int>(std::floor(m_offset.x() + x / m_zoom));
    const int py = static_cast<int>(std::floor(m_offset.y() + p.y() / m_zoom));
    if (px < 0 || py < 0 || px >= m_width || py >= m_height) return QPoint(-1, -1);
    return QPoint(px, py);
}

// As PixelAt, but a point off the picture gives the nearest edge pixel, so a region drag can run
// past the border and still reach the last row or column.
QPoint CompareView::ClampedPixelAt(QPointF p) const {
    double x = p.x();
    if (m_mode == Mode::SideBySide && x >= PaneWidth()) x -= PaneWidth();
    const int px = static_cast<int>(std::floor(m_offset.x() + x / m_zoom));
    const int py = static_cast<int>(std::floor(m_offset.y() + p.y() / m_zoom));
    return QPoint(std::clamp(px, 0, std::max(0, m_width - 1)), std::clamp(py, 0, std::max(0, m_height - 1)));
}

// Both corners belong to the region, hence the + 1: a press without a move marks one pixel. In a
// picture 100 high, (5, 10) and (2, 12) give x 2, y 87, width 4 and height 3.
RegionCoding::Rect CompareView::RegionBetween(QPoint a, QPoint b) const {
    const int x0 = std::min(a.x(), b.x());
    const int x1 = std::max(a.x(), b.x()) + 1;
    const int r0 = std::min(a.y(), b.y());
    const int r1 = std::max(a.y(), b.y()) + 1;
    // Display rows r0..r1 from the top are memory rows height - r1 .. height - r0.
    return RegionCoding::Rect{x0, m_height - r1, x1 - x0, r1 - r0};
}

// Sets and repaints the rectangle without emitting regionSelected; that comes when a drag ends. A
// region without width or height is not drawn.
void CompareView::SetRegion(const RegionCoding::Rect& region) {
    m_region = region;
    update();
}

void CompareView::DrawPicture(QPainter& painter, const QImage& image, const QRect& clip, int paneX) const {
    if (image.isNull()) return;
    painter.save();
    // Set while the painter still counts in screen pixels; after the transform below, the
    // rectangle would be read in picture units.
    painter.setClipRect(clip);
    // Display rows that reach the clip, then the same rows in the upside-down image.
    const double x0 = std::max(0.0, std::floor(m_offset.x() + (clip.left() - paneX) / m_zoom));
    // QRect::right() is the last column inside, so the true edge is one further; the bottom is
    // treated likewise.
    const double x1 = std::min<double>(m_width, std::ceil(m_offset.x() + (clip.right() + 1 - paneX) / m_zoom));
    const double y0 = std::max(0.0, std::floor(m_offset.y() + clip.top() / m_zoom));
    const double y1 = std::min<double>(m_height, std::ceil(m_offset.y() + (clip.bottom() + 1) / m_zoom));
    if (x1 > x0 && y1 > y0) {
        // Image row r spans display rows height - r - 1 .. height - r: flip and scale.
        painter.setTransform(
            QTransform(m_zoom, 0, 0, -m_zoom, paneX - m_offset.x() * m_zoom, (m_height - m_offset.y()) * m_zoom));
        // Without smoothing, enlarged pixels stay hard squares whose values can be compared one by
        // one.
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        const QRect source(static_cast<int>(x0), static_cast<int>(m_height - y1), static_cast<int>(x1 - x0),
                           static_cast<int>(y1 - y0));
        // Target and source are the same rectangle, since the transform does the scaling and the
        // flip. At zoom 2 and offset 0, row 99 of a picture 100 high lands on screen rows 0 to 2.
        painter.drawImage(QRectF(source), image, QRectF(source));
    }
    painter.restore();
}

void CompareView::DrawGrid(QPainter& painter, const QRect& clip, int paneX) const {
    // A unit of 8 at zoom 1 is 8 screen pixels, too tight to draw; at zoom 1.5 it is 12 and the
    // grid appears. A unit of 0 also ends here, before the divisions below.
    if (!m_grid || m_gridUnit * m_zoom < kMinGridSpacing) return;
    painter.save();
    painter.setClipRect(clip);
    painter.setPen(QPen(QColor(255, 255, 0, 110), 0));
    const double left = paneX - m_offset.x() * m_zoom;
    const double top = -m_offset.y() * m_zoom;
    // Starts at a unit line at or before the clip's left edge and runs up to a unit past its right
    // one; the painter's clip cuts off the surplus.
    const int c0 = std::max(0, static_cast<int>((clip.left() - left) / m_zoom) / m_gridUnit);
    const int c1 = std::min(m_width, static_cast<int>((clip.right() + 1 - left) / m_zoom) + m_gridUnit);
    for (int x = c0 * m_gridUnit; x <= c1; x += m_gridUnit) {
        const double sx = left + x * m_zoom;
        painter.drawLine(QPointF(sx, std::max<double>(top, clip.top())),
                         QPointF(sx, std::min<double>(top + m_height * m_zoom, clip.bottom() + 1)));
    }
    // Units are counted from memory row 0, the bottom row: lines at height - k * unit.
    const int r0 = std::max(0, static_cast<int>(m_offset.y() + clip.top() / m_zoom) - m_gridUnit);
    const int r1 = std::min(m_height, static_cast<int>(m_offset.y() + (clip.bottom() + 1) / m_zoom) + 1);
    // With a height of 100 and units of 16, the lines fall on display rows 100, 84, 68 and so on
    // up to 4, so an incomplete unit lies at the top of the picture.
    for (int k = (m_height - r1) / m_gridUnit; k * m_gridUnit <= m_height - r0 + m_gridUnit; ++k) {
        const int row = m_height - k * m_gridUnit;
        if (row < 0) break;
        const double sy = top + row * m_zoom;
        painter.drawLine(QPointF(std::max<double>(left, clip.left()), sy),
                         QPointF(std::min<double>(left + m_width * m_zoom, clip.right() + 1), sy));
    }
    painter.restore();
}

void CompareView::DrawOutline(QPainter& painter, const QRect& clip, int paneX) const {
    if (!m_outline) return;
    painter.save();
    painter.setClipRect(clip);
    // Memory rows y .. y + h - 1 are display rows height - y - h .. height - y - 1.
    const QRectF box(paneX + (m_outline->x - m_offset.x()) * m_zoom,
                     (m_height - m_outline->y - m_outline->h - m_offset.y()) * m_zoom, m_outline->w * m_zoom,
                     m_outline->h * m_zoom);
    // Dark under light, so that the outline shows on any picture.
    painter.setPen(QPen(QColor(0, 0, 0, 200), 3));
    // Moved out by half the dark pen's width, so that its 3 pixels lie outside the box and cover
    // none of the pixels it marks. The light line then runs along the middle of the dark one.
    painter.drawRect(box.adjusted(-1.5, -1.5, 1.5, 1.5));
    painter.setPen(QPen(QColor(0, 230, 255), 1));
    painter.drawRect(box.adjusted(-1.5, -1.5, 1.5, 1.5));
    painter.restore();
}

// Lays out one caption, shortening the text to fit `width`. With alignRight, x is the box's right
// edge: x 794 and a box 100 wide put its left at 694.
CompareView::Caption CompareView::CaptionAt(const QString& text, int x, int y, int width, bool alignRight) const {
    const QFontMetrics metrics(font());
    constexpr int kPad = 12;  // the box's room around the text, both sides together
    const QString shown = metrics.elidedText(text, Qt::ElideRight, std::max(0, width - kPad));
    const int w = std::min(width, metrics.horizontalAdvance(shown) + kPad);
    return Caption{QRect(alignRight ? x - w : x, y, w, metrics.height() + 6), shown};
}

// Lays out the captions for the mode without painting them. The right picture's comes last if it
// has a label, and DrawNote relies on that to hang the note below it.
std::vector<CompareView::Caption> CompareView::Captions() const {
    std::vector<Caption> captions;
    if (m_width == 0) return captions;
    constexpr int kMargin = 6;  // from the view's edges, and between two captions
    const QFontMetrics metrics(font());
    const int room = std::max(0, width() - 2 * kMargin);
    auto add = [&](const QString& text, int x, int y, int w, bool alignRight) {
        if (!text.isEmpty()) captions.push_back(CaptionAt(text, x, y, w, alignRight));
    };
    switch (m_mode) {
    case Mode::Swipe: {
        // Side by side where both fit whole; else the result's below the original's.
        const int need = metrics.horizontalAdvance(m_leftLabel) + metrics.horizontalAdvance(m_rightLabel) + 24;
        add(m_leftLabel, kMargin, kMargin, room, false);
        // An empty left label adds no caption, so the right one then starts at the top margin.
        // With a view 400 wide the room is 388: labels of 150 and 200 need 374 + 6 and share a
        // row, while 150 and 210 need 390 and do not.
        const int below = captions.empty() ? kMargin : captions.back().box.bottom() + 1 + kMargin / 2;
        add(m_rightLabel, width() - kMargin, need + kMargin <= room ? kMargin : below, room, true);
        break;
    }
    case Mode::SideBySide: {
        const int paneRoom = std::max(0, PaneWidth() - 2 * kMargin);
        add(m_leftLabel, kMargin, kMargin, paneRoom, false);
        add(m_rightLabel, PaneWidth() + kMargin, kMargin, paneRoom, false);
        break;
    }
    case Mode::Flicker: add(m_flickerOriginal ? m_leftLabel : m_rightLabel, kMargin, kMargin, room, false); break;
    }
    return captions;
}

void CompareView::SetNote(const QString& note) {
    m_note = note;
    update();
}

void CompareView::DrawNote(QPainter& painter, const std::vector<Caption>& captions) const {
    // The note goes with the right picture, so it disappears while flicker mode shows the left
    // one.
    if (m_note.isEmpty() || captions.empty() || (m_mode == Mode::Flicker && m_flickerOriginal)) return;
    QFont small = font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    const QFontMetrics metrics(small);
    const QRect& under = captions.back().box;
    constexpr int kPad = 12;
    const int room = std::max(0, width() - under.left() - 6 - kPad);
    const QString shown = metrics.elidedText(m_note, Qt::ElideRight, room);
    const QRect box(under.left(), under.bottom() + 3, metrics.horizontalAdvance(shown) + kPad, metrics.height() + 4);
    painter.save();
    painter.setFont(small);
    painter.fillRect(box, QColor(0, 0, 0, 150));
    painter.setPen(QColor(230, 230, 230));
    painter.drawText(box, Qt::AlignCenter, shown);
    painter.restore();
}

void CompareView::SetKey(std::optional<Key> key) {
    m_key = std::move(key);
    update();
}

void CompareView::DrawKey(QPainter& painter) const {
    // Two stops at least, as the gradient divides by n - 1, and one colour for each stop.
    if (!m_key || m_key->stops.size() < 2 || m_key->colours.size() != m_key->stops.size()) return;
    const QFontMetrics metrics(font());
    const int n = static_cast<int>(m_key->stops.size());
    // The stops evenly spaced along the bar: each stretch between two is linear, as
    // the map's colours are between the same values.
    QStringList labels;
    int labelW = 0;
    for (int i = 0; i < n; ++i) {
        QString text = QString::number(m_key->stops[static_cast<std::size_t>(i)], 'g', 4);
        // The plus marks the last stop as open upwards.
        if (i == n - 1) text += QStringLiteral("+");
        labels << text;
        labelW = std::max(labelW, metrics.horizontalAdvance(text));
    }
    // As wide as the labels need, the title cut short where the view is narrow.
    const int step = std::max(labelW + 4, 24);
    const int barW = step * (n - 1);
    const int line = metrics.height();
    // Half a label hangs over each end of the bar: five stops with labels of 30 give steps of 34,
    // a bar of 136 and a box of at least 178.
    const int boxW = std::max(barW + labelW + 12,
                              std::min(metrics.horizontalAdvance(m_key->title) + 12, width() - 12));
    const QString title = metrics.elidedText(m_key->title, Qt::ElideRight, boxW - 12);
    const int boxH = line * 2 + 14 + 4 + 10;
    const QRect box(width() - boxW - 6, height() - boxH - 6, boxW, boxH);
    // A view too small for the whole key shows none of it.
    if (box.left() < 0 || box.top() < 0) return;
    painter.fillRect(box, QColor(0, 0, 0, 170));
    painter.setPen(Qt::white);
    painter.drawText(QRect(box.left() + 6, box.top() + 3, boxW - 12, line), Qt::AlignLeft | Qt::AlignVCenter, title);
    const int x0 = box.left() + 6 + labelW / 2;
    const QRect bar(x0, box.top() + 3 + line + 3, barW, 14);
    // Ends one past bar.right(), the bar's true edge, so that the colour of stop i sits exactly at
    // its tick, x0 + i * step.
    QLinearGradient gradient(bar.left(), 0, bar.right() + 1, 0);
    for (int i = 0; i < n; ++i)
        gradient.setColorAt(static_cast<double>(i) / (n - 1), m_key->colours[static_cast<std::size_t>(i)]);
    painter.fillRect(bar, gradient);
    for (int i = 0; i < n; ++i) {
        const int x = x0 + i * step;
        painter.drawLine(x, bar.bottom() + 1, x, bar.bottom() + 4);
        painter.drawText(QRect(x - step / 2, bar.bottom() + 5, step, line), Qt::AlignHCenter | Qt::AlignTop,
                         labels.at(i));
    }
}

// Paints from the back to the front: background, pictures, grid, outline, region, captions, note,
// key and focus frame. Without a picture it stops after the background.
void CompareView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.fillRect(event->rect(), QColor(48, 48, 48));
    if (m_width == 0) return;
    const int paneW = PaneWidth();
    const QRect all = event->rect();
    switch (m_mode) {
    case Mode::Swipe: {
        // Both pictures are drawn from the same origin and differ only in their clip, so details
        // run on unbroken across the divider.
        const int split = static_cast<int>(std::lround(m_divider * width()));
        DrawPicture(painter, m_left, all & QRect(0, 0, split, height()), 0);
        DrawPicture(painter, m_right, all & QRect(split, 0, width() - split, height()), 0);
        DrawGrid(painter, all, 0);
        DrawOutline(painter, all, 0);
        painter.setPen(QPen(Qt::white, 2));
        painter.drawLine(split, 0, split, height());
        painter.setBrush(Qt::white);
        painter.drawEllipse(QPoint(split, height() / 2), 7, 7);
        break;
    }
    case Mode::SideBySide: {
        DrawPicture(painter, m_left, all & QRect(0, 0, paneW, height()), 0);
        DrawPicture(painter, m_right, all & QRect(paneW, 0, width() - paneW, height()), paneW);
        DrawGrid(painter, all & QRect(0, 0, paneW, height()), 0);
        DrawGrid(painter, all & QRect(paneW, 0, width() - paneW, height()), paneW);
        DrawOutline(painter, all & QRect(0, 0, paneW, height()), 0);
        DrawOutline(painter, all & QRect(paneW, 0, width() - paneW, height()), paneW);
        painter.setPen(QPen(QColor(20, 20, 20), 2));
        painter.drawLine(paneW, 0, paneW, height());
        break;
    }
    case Mode::Flicker:
        DrawPicture(painter, m_flickerOriginal ? m_left : m_right, all, 0);
        DrawGrid(painter, all, 0);
        DrawOutline(painter, all, 0);
        break;
    }
    if (m_region.w > 0 && m_region.h > 0) {
        // The rectangle's display rows from the top, in screen pixels of each pane.
        const double top = (m_height - m_region.y - m_region.h - m_offset.y()) * m_zoom;
        const QRectF box(-m_offset.x() * m_zoom + m_region.x * m_zoom, top, m_region.w * m_zoom,
                         m_region.h * m_zoom);
        RegionOutline::Draw(painter, box, QRect(0, 0, paneW, height()));
        if (m_mode == Mode::SideBySide)
            RegionOutline::Draw(painter, box.translated(paneW, 0), QRect(paneW, 0, width() - paneW, height()));
    }
    const std::vector<Caption> captions = Captions();
    for (const Caption& caption : captions) {
        painter.fillRect(caption.box, QColor(0, 0, 0, 150));
        painter.setPen(Qt::white);
        painter.drawText(caption.box, Qt::AlignCenter, caption.text);
    }
    DrawNote(painter, captions);
    if (m_mode != Mode::Flicker || !m_flickerOriginal) DrawKey(painter);
    if (hasFocus()) {
        painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
        // The swipe handle leaves a white brush set, which would fill the whole view here.
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
}

// FitToWindow emits its own signals; the other path has to report the changed pane itself.
void CompareView::resizeEvent(QResizeEvent*) {
    if (m_fit) {
        FitToWindow();
    } else {
        ClampOffset();
        emit visibleRectChanged();
    }
}

void CompareView::wheelEvent(QWheelEvent* event) {
    const QPoint delta = event->angleDelta();
    if (event->modifiers() & Qt::ControlModifier) {
        if (delta.y() == 0) return;
        // One notch is one zoom step; the point under the cursor stays put.
        double target = m_zoom;
        if (delta.y() > 0) {
            // The search of ZoomIn, repeated here so that the cursor's place can be passed on.
            // Only the turn's direction counts, not its size. Beyond the last step the target
            // stays the present zoom.
            for (double s : kSteps)
                if (s > m_zoom * 1.001) {
                    target = s;
                    break;
                }
        } else {
            for (auto it = std::rbegin(kSteps); it != std::rend(kSteps); ++it)
                if (*it < m_zoom / 1.001) {
                    target = *it;
                    break;
                }
        }
        SetZoom(target, event->position());
    } else {
        // Half of the angle delta is taken as screen pixels: a delta of 120 moves the picture by
        // 60 of them, which is 30 picture pixels at zoom 2.
        m_offset -= QPointF(delta.x(), delta.y()) / (2.0 * m_zoom);
        ClampOffset();
        update();
        emit visibleRectChanged();
    }
    event->accept();
}

void CompareView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    m_pressAt = event->position();
    m_pressOffset = m_offset;
    m_moved = false;
    // Shift starts a region only on the picture itself; elsewhere the press goes on to grab the
    // divider or pan.
    if ((event->modifiers() & Qt::ShiftModifier) && m_width > 0 && PixelAt(event->position()).x() >= 0) {
        m_drag = Drag::Region;
        m_regionFrom = ClampedPixelAt(event->position());
        SetRegion(RegionBetween(m_regionFrom, m_regionFrom));
        setCursor(Qt::CrossCursor);
        return;
    }
    const double split = m_divider * width();
    m_drag =
        m_mode == Mode::Swipe && std::abs(event->position().x() - split) <= kDividerGrab ? Drag::Divider : Drag::Pan;
    if (m_drag == Drag::Pan) setCursor(Qt::ClosedHandCursor);
}

void CompareView::mouseMoveEvent(QMouseEvent* event) {
    const QPointF p = event->position();
    if (m_drag == Drag::Region) {
        SetRegion(RegionBetween(m_regionFrom, ClampedPixelAt(p)));
    } else if (m_drag == Drag::Divider) {
        m_moved = true;
        SetDivider(p.x() / std::max(1, width()));
    } else if (m_drag == Drag::Pan) {
        // Up to 3 pixels of movement still count as a click, so an unsteady hand can pick a pixel.
        if ((p - m_pressAt).manhattanLength() > 3) m_moved = true;
        // Worked out from the place at the press, not from the last move, so the clamping at an
        // edge does not add up and the picture follows the pointer back.
        m_offset = m_pressOffset - (p - m_pressAt) / m_zoom;
        ClampOffset();
        update();
        emit visibleRectChanged();
    } else if (m_mode == Mode::Swipe) {
        setCursor(std::abs(p.x() - m_divider * width()) <= kDividerGrab ? Qt::SplitHCursor : Qt::ArrowCursor);
    }
    const QPoint pixel = PixelAt(p);
    emit pixelHovered(pixel.x(), pixel.y());
}

void CompareView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // Read before m_drag is reset. Only a pan that did not move is a click; a press on the divider
    // never picks a pixel.
    const bool click = !m_moved && m_drag == Drag::Pan;
    if (m_drag == Drag::Region) {
        SetRegion(RegionBetween(m_regionFrom, ClampedPixelAt(event->position())));
        m_drag = Drag::None;
        unsetCursor();
        emit regionSelected(m_region);
        return;
    }
    m_drag = Drag::None;
    unsetCursor();
    if (click) {
        const QPoint pixel = PixelAt(event->position());
        if (pixel.x() >= 0) emit pixelClicked(pixel.x(), pixel.y());
    }
}

void CompareView::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    // The choice flips in any mode, but the painting looks at it only in flicker mode.
    case Qt::Key_Space: SetShowsOriginal(!m_flickerOriginal); break;
    case Qt::Key_Plus:
    case Qt::Key_Equal: ZoomIn(); break;
    case Qt::Key_Minus: ZoomOut(); break;
    case Qt::Key_BracketLeft: SetDivider(m_divider - kDividerKeyStep); break;
    case Qt::Key_BracketRight: SetDivider(m_divider + kDividerKeyStep); break;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down: {
        if ((event->modifiers() & Qt::ShiftModifier) &&
            (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right)) {
            SetDivider(m_divider + (event->key() == Qt::Key_Left ? -kDividerKeyStep : kDividerKeyStep));
            break;
        }
        // 64 screen pixels whatever the zoom: 32 picture pixels at zoom 2, 128 at 0.5.
        const double step = 64.0 / m_zoom;
        const double dx = event->key() == Qt::Key_Left ? -step : (event->key() == Qt::Key_Right ? step : 0);
        const double dy = event->key() == Qt::Key_Up ? -step : (event->key() == Qt::Key_Down ? step : 0);
        m_offset += QPointF(dx, dy);
        ClampOffset();
        update();
        emit visibleRectChanged();
        break;
    }
    // Keys not used here go to the base class, which lets the parent widget have them.
    default: QWidget::keyPressEvent(event);
    }
}

// The same pair that PixelAt gives off the picture, so listeners have one case to handle.
void CompareView::leaveEvent(QEvent*) { emit pixelHovered(-1, -1); }

// A frame shows that the keys work the picture.
void CompareView::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    update();
}

void CompareView::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    // Repaints so that the focus frame goes away.
    update();
}
