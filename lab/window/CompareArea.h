#pragma once

#include <QWidget>

class CompareView;
class QScrollBar;

// The compare view with scroll bars: each shows where the picture, at the view's zoom,
// is wider or taller than the view's pane, and moves the view as it is dragged.
class CompareArea : public QWidget {
    Q_OBJECT
public:
    explicit CompareArea(QWidget* parent = nullptr);

    CompareView* View() const { return m_view; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Shows the bars that the picture needs at the area's size, and sets them to the
    // view's place.
    void UpdateBars();

    CompareView* m_view;
    QScrollBar* m_horizontal;
    QScrollBar* m_vertical;
    bool m_updating = false;  // the bars are being set from the view
};
