#pragma once

#include <QString>
#include <QWidget>

#include "lab/session/LabMeasures.h"

class QLabel;
class QScrollArea;

// The numbers of the shown result: its metrics, the live step's rate estimate and,
// for a block step, the bits at each coefficient position as a small heat map, or for
// a wavelet step the bits of each band.
class NumbersPanel : public QWidget {
    Q_OBJECT
public:
    explicit NumbersPanel(QWidget* parent = nullptr);

    // Shows the numbers of a result of `pixels` pixels; numbers not available show
    // nothing.
    void Show(const LabMeasures::Numbers& numbers, double pixels);
    void Clear() { Show(LabMeasures::Numbers{}, 0); }
    // Another result is shown, `what` its caption, and its numbers are still being
    // measured: the numbers shown stay, greyed, under a note saying they are of the
    // result before, until Show or Clear.
    void MarkMeasuring(const QString& what);
    bool Stale() const { return m_stale; }
    QString Note() const;
    const LabMeasures::Numbers& Shown() const { return m_numbers; }
    // The panel's HTML, its spaces all plain ones.
    QString Text() const;

private:
    LabMeasures::Numbers m_numbers;
    bool m_stale = false;
    QLabel* m_note;
    QLabel* m_text;
    QScrollArea* m_scroll;
};
