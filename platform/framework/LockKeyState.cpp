#include "platform/framework/LockKeyState.h"

#include <QGuiApplication>

#include <X11/XKBlib.h>

namespace {

// Reads the X server's keyboard indicators. Other platforms (offscreen, Wayland)
// give no display, and every lock then reads as off.
class X11LockKeyState final : public LockKeyState {
public:
    bool IsOn(Key key) const override {
        auto* native = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        Display* display = native ? native->display() : nullptr;
        if (!display) return false;
        // The indicators are looked up by name: their bit positions depend on the
        // server's keyboard map.
        const char* name = key == Key::Caps ? "Caps Lock" : key == Key::Num ? "Num Lock" : "Scroll Lock";
        const Atom atom = XInternAtom(display, name, True);
        if (atom == None) return false;
        Bool on = False;
        if (!XkbGetNamedIndicator(display, atom, nullptr, &on, nullptr, nullptr)) return false;
        return on != False;
    }
};

X11LockKeyState g_keyboard;
const LockKeyState* g_pInstalled = nullptr;

}  // namespace

const LockKeyState& LockKeyState::Current() { return g_pInstalled ? *g_pInstalled : g_keyboard; }

void LockKeyState::Install(const LockKeyState* state) { g_pInstalled = state; }
