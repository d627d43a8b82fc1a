#include <gtest/gtest.h>

#include <vector>

#include "lab/session/StepHistory.h"

namespace {

using Codec = LabStep::Codec;

// Undo and redo walk the steps without losing them; applying after an undo drops the
// steps left for redo; moves past either end change nothing.
TEST(StepHistoryTest, ApplyUndoRedoAndTheEnds) {
    const LabStep a{Codec::Cosine, 30}, b{Codec::Wavelet, 20}, c{Codec::Cosine, 70};
    StepHistory h;
    h.Undo();
    h.Redo();
    EXPECT_EQ(h, StepHistory{});
    h.Apply(a);
    h.Apply(b);
    h.Undo();
    EXPECT_EQ(h.Position(), 1u);
    EXPECT_TRUE(h.CanRedo());
    h.Redo();
    h.Redo();  // at the end already
    EXPECT_EQ(h.Position(), 2u);
    h.BackToOriginal();
    h.Undo();  // at the start already
    EXPECT_EQ(h.Position(), 0u);
    EXPECT_EQ(h.Steps(), (std::vector<LabStep>{a, b}));
    h.Redo();
    h.Apply(c);  // b was waiting for redo
    EXPECT_EQ(h.Steps(), (std::vector<LabStep>{a, c}));
    EXPECT_EQ(h.Position(), 2u);
    EXPECT_FALSE(h.CanRedo());
}

}  // namespace
