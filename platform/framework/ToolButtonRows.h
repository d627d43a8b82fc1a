#pragma once

#include <QList>
#include <QWidget>

class QAction;
class QToolBar;

// The buttons of a toolbar laid out in as many rows as the space it is given needs
// (in columns instead while the toolbar stands upright), each button for one of the
// toolbar's actions. A separator keeps a gap and a line between its neighbours in a
// row and is left out where a row breaks. Buttons that find no room at all are
// hidden. Its size hint is the toolbar's own single line.
class ToolButtonRows : public QWidget {
    Q_OBJECT

public:
    // Buttons for `actions` (separators included), made as the toolbar makes its own.
    ToolButtonRows(QToolBar& bar, const QList<QAction*>& actions);
    ~ToolButtonRows() override;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Arrange();
    Qt::Orientation Along() const;

    QToolBar& m_bar;
    QList<QWidget*> m_items;  // a QToolButton per action, a line per separator
};
