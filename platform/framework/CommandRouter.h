#pragma once

#include <vector>

#include "platform/framework/CommandTarget.h"

// Offers each command along a fixed chain of targets (view, document, frame,
// application); the first target that handles the id runs it.
class CommandRouter {
public:
    // The chain in routing order; null entries are skipped. Targets are not owned.
    void SetChain(std::vector<CommandTarget*> chain);

    // The first target that handles the id, or null.
    CommandTarget* HandlerFor(int id) const;
    bool IsHandled(int id) const { return HandlerFor(id) != nullptr; }

    // Runs the command; false (and nothing happens) when no target handles it.
    bool Route(int id) const;

private:
    std::vector<CommandTarget*> m_chain;
};
