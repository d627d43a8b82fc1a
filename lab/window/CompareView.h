#pragma once

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QWidget>

#include <optional>
#include <vector>

#include "core/PixelBuffer.h"
#include "lab/session/RegionCoding.h"

// Shows two pictures of one size for comparison: the original on the left and the
// right picture (the result, or a picture of the difference). Modes: a swipe with a
// draggable divider, side by side with one zoom and scroll, or flicker (Space shows
// one, then the other). The keyboard works it once it has the focus: the arrows pan,
// [ and ] (or Shift with the left and right arrows) move the divider. Zoom is
// nearest-neighbour only, so every picture pixel stays a crisp square; an optional
// grid marks the codec's units, counted from memory row 0
// (the picture's bottom row) and column 0, as the codecs count them.
//
// The pixels are borrowed, drawn straight from the pictures' memory: rows bottom-up,
// blue, green, red, as PixelBuffer lays them out.
class CompareView : public QWidget {
    Q_OBJECT
public:
    enum class Mode { Swipe, SideBySide, Flicker };

    explicit CompareView(QWidget* parent = nullptr);

    // Both pictures of the same size; an empty left clears the view.
    void SetPictures(const PixelBuffer& left, const PixelBuffer& right);
    // Only the right picture changes (a new result over the same original).
    void SetRight(const PixelBuffer& right);
    void RefreshPictures() { update(); }
    // The captions drawn in the panes' corners.
    void SetLabels(const QString& left, const QString& right);
    const QString& RightLabel() const { return m_rightLabel; }
    // Where the captions are drawn, and their text as drawn: each cut short to fit the
    // pane, the right one below the left where the two would meet.
    struct Caption {
        QRect box;
        QString text;
    };
    std::vector<Caption> Captions() const;
    // A small line of numbers drawn under the last caption (the result's, or in flicker
    // the shown one's); none while flicker shows the original.
    void SetNote(const QString& note);
    const QString& Note() const { return m_note; }

    // The colour key of a false-colour right picture, drawn in the view's bottom-right
    // corner: its title and each stop's value with its colour, the colours running
    // linearly between them as the map's do.
    struct Key {
        QString title;
        std::vector<double> stops;
        std::vector<QColor> colours;
    };
    void SetKey(std::optional<Key> key);
    const std::optional<Key>& GetKey() const { return m_key; }

    void SetMode(Mode mode);
    Mode GetMode() const { return m_mode; }
    void SetGrid(bool on, int unit);
    // A rectangle of the picture (memory coordinates) outlined in every pane: the
    // inspected block or tile; none to draw nothing.
    void SetOutline(std::optional<RegionCoding::Rect> outline);
    const std::optional<RegionCoding::Rect>& Outline() const { return m_outline; }
    bool ShowsOriginal() const { return m_flickerOriginal; }
    void SetShowsOriginal(bool original);

    // The zoom steps from 1/64 to 32.
    static constexpr double kMinZoom = 1.0 / 64;
    static constexpr double kMaxZoom = 32.0;
    double Zoom() const { return m_zoom; }
    bool FitsWindow() const { return m_fit; }
    // Zooms about a point of the widget (the centre when none is given).
    void SetZoom(double zoom, QPointF about = QPointF(-1, -1));
    void ZoomIn();
    void ZoomOut();
    void FitToWindow();
    // The picture's size in picture pixels (empty without a picture).
    QSize PictureSize() const { return QSize(m_width, m_height); }
    // The picture point (column, display row) at the pane's top-left corner; a new one
    // is kept within the picture as panning keeps it.
    QPointF Offset() const { return m_offset; }
    void SetOffset(QPointF offset);
    double Divider() const { return m_divider; }
    void SetDivider(double fraction);
    // The picture point (column, display row) at a pane's top-left corner, which the
    // view keeps inside the picture as it pans.
    QPointF Scroll() const { return m_offset; }
    void SetScroll(QPointF offset);
    // Scrolls as little as brings a rectangle of the picture (memory coordinates) on
    // screen, as much of it as fits.
    void EnsureVisible(const RegionCoding::Rect& r);

    // The region outlined over both pictures (memory coordinates, rows from the
    // bottom); an empty one draws none.
    void SetRegion(const RegionCoding::Rect& region);
    const RegionCoding::Rect& Region() const { return m_region; }

    // The part of the picture on screen, in memory coordinates (rows counted from the
    // bottom), for computing it first.
    RegionCoding::Rect VisibleRect() const;
    // The picture pixel under a widget point (column, display row from the top), or
    // (-1, -1) outside the picture.
    QPoint PixelAt(QPointF widgetPoint) const;

signals:
    void visibleRectChanged();
    void zoomChanged(double zoom);
    // Column and display row (top row 0) of the pixel under the cursor; (-1, -1) when
    // it leaves the picture.
    void pixelHovered(int x, int row);
    // A click without dragging on a picture pixel.
    void pixelClicked(int x, int row);
    // A rectangle dragged with Shift held (memory coordinates, within the picture).
    void regionSelected(const RegionCoding::Rect& region);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    // Width of one pane: the whole widget, or half of it side by side.
    int PaneWidth() const;
    void ClampOffset();
    void DrawPicture(QPainter& painter, const QImage& image, const QRect& clip, int paneX) const;
    // A caption in a box of `width` (its text cut to fit) with its top-left corner or,
    // with alignRight, its top-right corner at (x, y).
    Caption CaptionAt(const QString& text, int x, int y, int width, bool alignRight) const;
    void DrawGrid(QPainter& painter, const QRect& clip, int paneX) const;
    void DrawOutline(QPainter& painter, const QRect& clip, int paneX) const;
    void DrawKey(QPainter& painter) const;
    // The rectangle between two picture points (column, display row), corners
    // included, in memory coordinates.
    RegionCoding::Rect RegionBetween(QPoint a, QPoint b) const;
    // The picture point under a widget point, kept within the picture.
    QPoint ClampedPixelAt(QPointF widgetPoint) const;
    static QImage Wrap(const PixelBuffer& pixels);

    void DrawNote(QPainter& painter, const std::vector<Caption>& captions) const;

    std::optional<Key> m_key;
    QString m_note;
    std::optional<RegionCoding::Rect> m_outline;
    QString m_leftLabel;
    QString m_rightLabel;
    QImage m_left;
    QImage m_right;
    int m_width = 0;
    int m_height = 0;
    Mode m_mode = Mode::Swipe;
    bool m_flickerOriginal = false;
    bool m_grid = false;
    int m_gridUnit = 8;
    double m_zoom = 1.0;
    bool m_fit = true;
    // Picture coordinates (column, display row) at the pane's top-left corner.
    QPointF m_offset;
    double m_divider = 0.5;

    RegionCoding::Rect m_region{};
    QPoint m_regionFrom;  // the picture point a region drag started at

    enum class Drag { None, Pan, Divider, Region };
    Drag m_drag = Drag::None;
    QPointF m_pressAt;
    QPointF m_pressOffset;
    bool m_moved = false;
};
