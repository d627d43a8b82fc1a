#pragma once

#include <QWidget>

#include "lab/LabStep.h"

class QComboBox;
class QSpinBox;

// A pane's own step, above its picture: the codec and the quality.
class PaneStepBar : public QWidget {
    Q_OBJECT
public:
    explicit PaneStepBar(QWidget* parent = nullptr);

    LabStep Step() const;
    // Sets the controls without reporting stepChanged.
    void SetStep(const LabStep& step);

signals:
    void stepChanged(const LabStep& step);

private:
    QComboBox* m_codec;
    QSpinBox* m_quality;
    bool m_setting = false;
};
