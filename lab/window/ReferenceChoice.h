#pragma once

#include <string>

class QComboBox;

// The reference codecs in the window's Codec list, after the lab's own two: every
// name this program knows (ReferenceCodecs::Known), its library and settings in its
// tool tip; one this build lacks is listed but cannot be chosen, the reason in its tool
// tip, so the list says what a fuller build would offer.
class ReferenceChoice {
public:
    // Appends a separator and one item per reference codec to `box`, whose first two
    // items are the lab's own codecs.
    static void AddTo(QComboBox* box);
    // The reference codec chosen in `box` (its name, "webp"), or empty when one of the
    // lab's own is.
    static std::string Chosen(const QComboBox* box);
    // Chooses the codec called `name` in `box`; false when it is not there or cannot
    // be chosen.
    static bool Choose(QComboBox* box, const std::string& name);
};
