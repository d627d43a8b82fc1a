#pragma once

#include <QWidget>

#include <string>

#include "lab/LabStep.h"

class QComboBox;
class QSpinBox;

// A pane's own step, above its picture: the codec (the lab's own two or a reference
// codec, as the window's codec list offers them) and the quality.
class PaneStepBar : public QWidget {
    Q_OBJECT
public:
    explicit PaneStepBar(QWidget* parent = nullptr);

    // The lab codec's step; of a reference codec, only its quality means anything.
    LabStep Step() const;
    // The reference codec chosen ("webp"), or empty for the lab's own.
    std::string Reference() const;
    // "dct:50", or "webp:50" for a reference codec.
    std::string Text() const;
    // Sets the controls without reporting changed.
    void SetStep(const LabStep& step);
    // Chooses a reference codec; false where this build lacks it.
    bool SetReference(const std::string& name, int quality);

signals:
    void changed();

private:
    QComboBox* m_codec;
    QSpinBox* m_quality;
    bool m_setting = false;
};
