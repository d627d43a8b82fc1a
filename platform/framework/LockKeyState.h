#pragma once

// The keyboard's lock states, as the status bar's CAP, NUM and SCRL panes show
// them. The program reads the real keyboard; tests install fixed states.
class LockKeyState {
public:
    enum class Key { Caps, Num, Scroll };

    virtual ~LockKeyState() = default;

    // True while the lock is on; false also where the platform cannot tell.
    virtual bool IsOn(Key key) const = 0;

    // The state in force; the keyboard's unless a test installed another.
    static const LockKeyState& Current();
    // Installs a state source (not owned); nullptr restores the keyboard's.
    static void Install(const LockKeyState* state);
};
