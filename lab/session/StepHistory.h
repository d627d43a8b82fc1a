#pragma once

#include <cstddef>
#include <vector>

#include "lab/LabStep.h"

// The steps of a session and how far along them it is: the first Position() steps are
// in force, the rest wait for redo. Applying a step drops those and appends it.
class StepHistory {
public:
    const std::vector<LabStep>& Steps() const { return m_steps; }
    std::size_t Position() const { return m_position; }
    bool CanUndo() const { return m_position > 0; }
    bool CanRedo() const { return m_position < m_steps.size(); }

    void Apply(const LabStep& step);
    // Each does nothing where it cannot move.
    void Undo();
    void Redo();
    void BackToOriginal() { m_position = 0; }

    bool operator==(const StepHistory&) const = default;

private:
    std::vector<LabStep> m_steps;
    std::size_t m_position = 0;
};
