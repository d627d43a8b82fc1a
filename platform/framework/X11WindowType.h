#pragma once

class QWidget;

// Window types that Qt's window flags cannot express, set on the X server directly.
class X11WindowType {
public:
    // Marks a top-level window as a toolbar (_NET_WM_WINDOW_TYPE_TOOLBAR): window
    // managers then give it a caption and a close box without minimise or maximise.
    // Makes the native window if it has none yet; call it before the window is shown.
    // Does nothing on other platforms.
    static void MarkAsToolBar(QWidget& window);
};
