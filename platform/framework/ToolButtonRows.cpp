/*
 * Places a toolbar's buttons and separator lines by hand, without a QLayout. The constructor makes
 * one child per action, and the size hints and Arrange walk m_items in that order. Arrange runs on
 * a resize and when the toolbar turns. Orientation and style metrics are asked of the toolbar each
 * time, so the same code, working in "along" and "across", serves rows and columns.
 */
#include "platform/framework/ToolButtonRows.h"

#include <QAction>
#include <QFrame>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>

namespace {

// Whatever is not a QToolButton counts as a separator. The constructor adds only buttons and
// QFrames, which the cast to QFrame in Arrange relies on.
bool IsSeparator(const QWidget* item) { return qobject_cast<const QToolButton*>(item) == nullptr; }

// The extent of a size along an orientation, and across it.
int Along(Qt::Orientation o, QSize size) { return o == Qt::Horizontal ? size.width() : size.height(); }
int Across(Qt::Orientation o, QSize size) { return o == Qt::Horizontal ? size.height() : size.width(); }
QSize Make(Qt::Orientation o, int along, int across) {
    return o == Qt::Horizontal ? QSize(along, across) : QSize(across, along);
}

}  // namespace

ToolButtonRows::ToolButtonRows(QToolBar& bar, const QList<QAction*>& actions) : QWidget(&bar), m_bar(bar) {
    setObjectName(QStringLiteral("ToolButtonRows"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    for (QAction* action : actions) {
        if (action->isSeparator()) {
            auto* line = new QFrame(this);
            line->setFrameShadow(QFrame::Sunken);
            m_items << line;
            continue;
        }
        auto* button = new QToolButton(this);
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setIconSize(bar.iconSize());
        button->setToolButtonStyle(bar.toolButtonStyle());
        button->setDefaultAction(action);
        // The toolbar did not make these buttons, so their triggers are passed on as its own
        // signal.
        connect(button, &QToolButton::triggered, &bar, &QToolBar::actionTriggered);
        m_items << button;
    }
    // A turn swaps the hints' axes and need not bring a resize, so the items are also arranged at
    // once.
    connect(&bar, &QToolBar::orientationChanged, this, [this] {
        updateGeometry();
        Arrange();
    });
}

ToolButtonRows::~ToolButtonRows() = default;

Qt::Orientation ToolButtonRows::Along() const { return m_bar.orientation(); }

QSize ToolButtonRows::sizeHint() const {
    const Qt::Orientation o = Along();
    const int spacing = m_bar.style()->pixelMetric(QStyle::PM_ToolBarItemSpacing, nullptr, &m_bar);
    const int separator = m_bar.style()->pixelMetric(QStyle::PM_ToolBarSeparatorExtent, nullptr, &m_bar);
    int along = 0;
    int across = 0;
    for (const QWidget* item : m_items) {
        if (along > 0) along += spacing;
        if (IsSeparator(item)) {
            along += separator;
        } else {
            // The :: picks the free function; a plain Along would find the member.
            along += ::Along(o, item->sizeHint());
            across = std::max(across, ::Across(o, item->sizeHint()));
        }
    }
    return Make(o, along, across);
}

QSize ToolButtonRows::minimumSizeHint() const {
    // Room for one button: the window can be made as small as that.
    QSize size;
    for (const QWidget* item : m_items) {
        // Width and height grow separately, so the result holds the widest and the tallest button
        // even when these differ.
        if (!IsSeparator(item)) size = size.expandedTo(item->sizeHint());
    }
    return size;
}

void ToolButtonRows::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Arrange();
}

void ToolButtonRows::Arrange() {
    const Qt::Orientation o = Along();
    const int spacing = m_bar.style()->pixelMetric(QStyle::PM_ToolBarItemSpacing, nullptr, &m_bar);
    const int separator = m_bar.style()->pixelMetric(QStyle::PM_ToolBarSeparatorExtent, nullptr, &m_bar);
    const int space = ::Along(o, size());
    const int depth = ::Across(o, size());
    // One depth for every row, that of the deepest button.
    const int row = ::Across(o, minimumSizeHint());

    int pos = 0;       // along the current row
    int rowStart = 0;  // across, the current row's top (or left)
    QWidget* pendingLine = nullptr;
    for (QWidget* item : m_items) {
        if (IsSeparator(item)) {
            // Placed only once a button follows it in the same row.
            item->hide();
            // A separator at the start of a row is dropped, and of several in succession the last
            // one is kept.
            if (pos > 0) pendingLine = item;
            continue;
        }
        const int extent = ::Along(o, item->sizeHint());
        const int lineRoom = pendingLine ? separator + spacing : 0;
        // With buttons of 24, a separator of 6 and spacing of 2, the second button needs 24 + 2 +
        // 8 + 24 = 58; at 57 it wraps. The pos > 0 test keeps a button wider than the space from
        // wrapping out of an empty row.
        if (pos > 0 && pos + spacing + lineRoom + extent > space) {
            pos = 0;
            // With rows 24 deep and spacing of 2, the second row starts at 26 and shows only from
            // a depth of 50.
            rowStart += row + spacing;
            pendingLine = nullptr;
        }
        if (pendingLine) {
            auto* line = static_cast<QFrame*>(pendingLine);
            // Set on each pass, as the toolbar may have turned since the last one.
            line->setFrameShape(o == Qt::Horizontal ? QFrame::VLine : QFrame::HLine);
            pos += spacing;
            line->setGeometry(QRect(o == Qt::Horizontal ? QPoint(pos, rowStart) : QPoint(rowStart, pos),
                                    Make(o, separator, row)));
            line->setVisible(rowStart + row <= depth);
            pos += separator;
            pendingLine = nullptr;
        }
        if (pos > 0) pos += spacing;
        item->setGeometry(
            QRect(o == Qt::Horizontal ? QPoint(pos, rowStart) : QPoint(rowStart, pos), Make(o, extent, row)));
        // A button is shown whole or not at all.
        item->setVisible(rowStart + row <= depth && pos + extent <= std::max(space, extent));
        pos += extent;
    }
}
