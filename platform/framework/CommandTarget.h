#pragma once

// An object that can take commands by numeric id. Commands are offered along a
// chain (view, document, frame, application); the first target that handles an id
// runs it. A command that no target handles is disabled and does nothing.
class CommandTarget {
public:
    virtual ~CommandTarget() = default;

    // True when this target has a handler for the id.
    virtual bool HandlesCommand(int id) const = 0;

    // Runs the handler; called only when HandlesCommand(id) is true.
    virtual void OnCommand(int id) = 0;
};
