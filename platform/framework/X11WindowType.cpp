#include "platform/framework/X11WindowType.h"

#include <QGuiApplication>
#include <QWidget>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

void X11WindowType::MarkAsToolBar(QWidget& window) {
    auto* native = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* display = native ? native->display() : nullptr;
    if (!display || !window.isWindow()) return;
    const ::Window id = static_cast<::Window>(window.winId());
    const Atom property = XInternAtom(display, "_NET_WM_WINDOW_TYPE", False);
    const Atom type = XInternAtom(display, "_NET_WM_WINDOW_TYPE_TOOLBAR", False);
    XChangeProperty(display, id, property, XA_ATOM, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&type),
                    1);
    // Qt maps the window through its own queue on the same connection: this change
    // must be sent first.
    XFlush(display);
}
