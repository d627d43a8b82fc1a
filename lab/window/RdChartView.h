#pragma once

#include <QChartView>
#include <QPoint>
#include <QString>

#include <functional>

// A chart view that zooms with the wheel (about the cursor) and pans when dragged with
// the left button; a click that does not move reaches the series as before. On hover it
// shows the text `hoverText` gives for the cursor's place as a tool tip. With the focus,
// + and - zoom about the plot's middle and the arrows pan, as the wheel and a drag do.
class RdChartView : public QChartView {
    Q_OBJECT
public:
    explicit RdChartView(QWidget* parent = nullptr);

    // The tool tip for a place in the viewport; empty for none.
    std::function<QString(const QPoint& at)> hoverText;
    // Zooms by `factor` (below 1 zooms in) about a place in the viewport.
    void ZoomAt(const QPoint& at, double factor);
    // True from a drag's first move until its button is let go: a click that ends a
    // drag chooses nothing.
    bool Dragging() const { return m_dragging; }
    // Where a chart of that size has its legend: below it, or at its right when it is
    // much wider than high (a short dock), where the legend would take the plot's room.
    static Qt::Alignment LegendPlace(const QSizeF& size);

signals:
    // The shown ranges were zoomed or panned by the user.
    void viewChanged();

protected:
    bool viewportEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPoint m_pressAt;
    QPoint m_last;
    bool m_pressed = false;
    bool m_dragging = false;
};
