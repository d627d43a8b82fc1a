/*
 * Undo and Redo move only the position; Apply edits the list.
 */
#include "lab/session/StepHistory.h"

void StepHistory::Apply(const LabStep& step) {
    // At position 1 of 3, two steps go.
    m_steps.resize(m_position);
    m_steps.push_back(step);
    m_position = m_steps.size();
}

void StepHistory::Undo() {
    if (CanUndo()) --m_position;
}

void StepHistory::Redo() {
    if (CanRedo()) ++m_position;
}
