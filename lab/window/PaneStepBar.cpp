/*
 * A small row that picks one pane's codec and quality. The list holds the lab's two codecs first
 * and the reference codecs after them, so positions 0 and 1 have a fixed meaning here. A user's
 * change is reported through changed, while the setters raise m_setting to stay silent.
 */
#include "lab/window/PaneStepBar.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QSpinBox>

#include "lab/window/ReferenceChoice.h"

PaneStepBar::PaneStepBar(QWidget* parent)
    : QWidget(parent), m_codec(new QComboBox(this)), m_quality(new QSpinBox(this)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(2, 2, 2, 2);
    m_codec->addItem(tr("DCT"));
    m_codec->addItem(tr("Wavelet"));
    ReferenceChoice::AddTo(m_codec);
    m_codec->setToolTip(tr("This pane's codec"));
    // Narrower than its longest item where the pane is narrow.
    m_codec->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_codec->setMinimumContentsLength(4);
    m_quality->setRange(1, 100);
    m_quality->setValue(50);
    m_quality->setPrefix(tr("Q "));
    m_quality->setToolTip(tr("This pane's quality"));
    // The bar gives keyboard focus to its controls only when clicked: Tab goes through
    // the window's own controls and the picture.
    m_codec->setFocusPolicy(Qt::ClickFocus);
    m_quality->setFocusPolicy(Qt::ClickFocus);
    row->addWidget(m_codec, 1);
    row->addWidget(m_quality);
    // Connected after the items and the value 50 are in, so building the bar reports nothing.
    auto report = [this] {
        if (!m_setting) emit changed();
    };
    connect(m_codec, qOverload<int>(&QComboBox::currentIndexChanged), this, report);
    connect(m_quality, qOverload<int>(&QSpinBox::valueChanged), this, report);
}

LabStep PaneStepBar::Step() const {
    // Anything but the first item reads as Wavelet, a reference codec too, so ask Reference first
    // and use just the quality when it is not empty.
    return LabStep{m_codec->currentIndex() == 0 ? LabStep::Codec::Cosine : LabStep::Codec::Wavelet,
                   m_quality->value()};
}

std::string PaneStepBar::Reference() const { return ReferenceChoice::Chosen(m_codec); }

std::string PaneStepBar::Text() const {
    const std::string reference = Reference();
    return reference.empty() ? Step().Text() : reference + ":" + std::to_string(m_quality->value());
}

bool PaneStepBar::SetReference(const std::string& name, int quality) {
    m_setting = true;
    // A name that cannot be chosen returns false and leaves the quality as it was.
    const bool chosen = ReferenceChoice::Choose(m_codec, name);
    if (chosen) m_quality->setValue(quality);
    m_setting = false;
    return chosen;
}

void PaneStepBar::SetStep(const LabStep& step) {
    m_setting = true;
    m_codec->setCurrentIndex(step.codec == LabStep::Codec::Cosine ? 0 : 1);
    // The spin box clamps to 1 to 100, so a quality of 0 would show, and read back, as 1.
    m_quality->setValue(step.quality);
    m_setting = false;
}
