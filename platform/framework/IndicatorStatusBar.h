#pragma once

#include <QStatusBar>

#include <span>
#include <vector>

class LockKeyState;
class QLabel;
class StringTable;

// A status bar of panes named by ids: ID_SEPARATOR is the stretching message
// pane, any other id an indicator pane sized for its string and showing it only
// while its state is on (CAP, NUM and SCRL follow the lock keys).
class IndicatorStatusBar : public QStatusBar {
    Q_OBJECT

public:
    explicit IndicatorStatusBar(QWidget* parent = nullptr);

    // False when the array names no message pane first or an indicator without text.
    bool SetIndicators(std::span<const int> ids, const StringTable& strings);

    void SetIdleText(const QString& text) { m_idleText = text; }
    // A prompt; an empty one clears the pane.
    void SetPrompt(const QString& prompt);
    // Back to the idle text.
    void ShowIdle() { SetPrompt(m_idleText); }
    QString MessageText() const;

    void UpdateIndicators(const LockKeyState& locks);
    // The shown text of pane index (0 is the message pane); empty when out of range.
    QString PaneText(int index) const;
    int PaneCount() const { return static_cast<int>(m_panes.size()); }

private:
    struct Pane {
        int id;
        QString text;
        QLabel* label;
    };

    std::vector<Pane> m_panes;
    QString m_idleText;
};
