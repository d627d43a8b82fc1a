/*
 * Builds a row of labels from an array of ids and afterwards changes only their texts.
 * SetIndicators fills m_panes, which the other methods read; until it succeeds, prompts and lock
 * updates do nothing and PaneText gives an empty string. Pane 0 carries the prompts, while the
 * lock-key panes switch between their stored text and none.
 */
#include "platform/framework/IndicatorStatusBar.h"

#include <QFontMetrics>
#include <QLabel>

#include "platform/framework/LockKeyState.h"
#include "platform/framework/StandardIds.h"
#include "platform/framework/StringTable.h"

IndicatorStatusBar::IndicatorStatusBar(QWidget* parent) : QStatusBar(parent) {}

bool IndicatorStatusBar::SetIndicators(std::span<const int> ids, const StringTable& strings) {
    // A filled m_panes also refuses the call, so the panes are set up once and never doubled.
    if (ids.empty() || ids.front() != ID_SEPARATOR || !m_panes.empty()) return false;
    // All texts are checked before the first label is made, so a refused array leaves no
    // half-built bar.
    for (const int id : ids) {
        if (id != ID_SEPARATOR && strings.Text(id).isEmpty()) return false;
    }
    for (const int id : ids) {
        auto* label = new QLabel(this);
        if (id == ID_SEPARATOR) {
            label->setIndent(2);
            addWidget(label, 1);
            m_panes.push_back({id, QString(), label});
            continue;
        }
        const QString text = strings.Text(id);
        label->setAlignment(Qt::AlignCenter);
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        // Wide enough for the text whether shown or not, so the panes never move.
        label->setMinimumWidth(QFontMetrics(label->font()).horizontalAdvance(text) + 12);
        addPermanentWidget(label);
        // The label starts empty; the text is kept here for UpdateIndicators to show.
        m_panes.push_back({id, text, label});
    }
    return true;
}

void IndicatorStatusBar::SetPrompt(const QString& prompt) {
    if (m_panes.empty()) return;
    QLabel* pane = m_panes.front().label;
    if (pane->text() != prompt) pane->setText(prompt);
}

QString IndicatorStatusBar::MessageText() const { return PaneText(0); }

void IndicatorStatusBar::UpdateIndicators(const LockKeyState& locks) {
    for (Pane& pane : m_panes) {
        bool on = false;
        // The default case must continue, not break: a break would reach the code below with on
        // still false and blank the prompt.
        switch (pane.id) {
        case ID_INDICATOR_CAPS: on = locks.IsOn(LockKeyState::Key::Caps); break;
        case ID_INDICATOR_NUM: on = locks.IsOn(LockKeyState::Key::Num); break;
        case ID_INDICATOR_SCRL: on = locks.IsOn(LockKeyState::Key::Scroll); break;
        default: continue;  // the message pane, and indicators with no state here
        }
        const QString text = on ? pane.text : QString();
        if (pane.label->text() != text) pane.label->setText(text);
    }
}

QString IndicatorStatusBar::PaneText(int index) const {
    return index >= 0 && index < PaneCount() ? m_panes[static_cast<size_t>(index)].label->text() : QString();
}
