/*
 * Puts each command to the targets in chain order and stops at the first taker. The chain is asked
 * afresh every time, so answers follow the targets' present state.
 */
#include "platform/framework/CommandRouter.h"

#include <utility>

void CommandRouter::SetChain(std::vector<CommandTarget*> chain) { m_chain = std::move(chain); }

CommandTarget* CommandRouter::HandlerFor(int id) const {
    for (CommandTarget* target : m_chain) {
        if (target && target->HandlesCommand(id)) return target;
    }
    return nullptr;
}

bool CommandRouter::Route(int id) const {
    CommandTarget* target = HandlerFor(id);
    if (!target) return false;
    target->OnCommand(id);
    return true;
}
