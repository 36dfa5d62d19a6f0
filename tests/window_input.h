#pragma once
// The user's hands at the window system: keys, clicks and window activations are put into Qt's
// window-system queue, as the platform puts them there, and reach the widgets only when the program
// pumps events, through Qt's own input handling (the active window, the focus, the widget under
// the pointer). Keys go, as the X11 platform sends them, to the window that has the focus when Qt
// delivers them.
#include <QString>
#include <functional>
#include <QWidget>
#include <QWindow>
#include <qpa/qplatformwindow.h>
#include <qpa/qwindowsysteminterface.h>

namespace wsinput {

using Async = QWindowSystemInterface::AsynchronousDelivery;

// The window manager makes w's window the active one (as when the user clicks it).
inline void Activate(QWidget* w)
{
    QWindowSystemInterface::handleWindowActivated<Async>(w->window()->windowHandle(), Qt::ActiveWindowFocusReason);
}

// A left click at `at` in w.
inline void Click(QWidget* w, QPoint at = QPoint(3, 3))
{
    QWidget* top = w->window();
    const QPointF local = w->mapTo(top, at);
    const QPointF global = w->mapToGlobal(at);
    QWindowSystemInterface::handleMouseEvent<Async>(top->windowHandle(), local, global, Qt::LeftButton, Qt::LeftButton,
                                                    QEvent::MouseButtonPress);
    QWindowSystemInterface::handleMouseEvent<Async>(top->windowHandle(), local, global, Qt::NoButton, Qt::LeftButton,
                                                    QEvent::MouseButtonRelease);
}

// Wheel notches with the pointer at `at` in w: positive turns away from the user (up), negative
// towards the user (down). The wheel goes to the window under the pointer, active or not.
inline void Wheel(QWidget* w, int notches, QPoint at = QPoint(3, 3))
{
    QWidget* top = w->window();
    QWindowSystemInterface::handleWheelEvent(top->windowHandle(), w->mapTo(top, at), w->mapToGlobal(at), QPoint(),
                                             QPoint(0, 120 * notches));
}

// A key pressed and let go; `to`: the window the platform hands it to (X11 names the window that
// had the keyboard when the key was pressed), else the one that has the focus at delivery.
inline void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = QString(),
                QWindow* to = nullptr)
{
    QWindowSystemInterface::handleKeyEvent<Async>(to, QEvent::KeyPress, key, mods, text);
    QWindowSystemInterface::handleKeyEvent<Async>(to, QEvent::KeyRelease, key, mods, text);
}

// Letters typed while w's window has the keyboard.
inline void TypeInto(QWidget* w, const QString& text)
{
    for (QChar c : text) Key(c.toUpper().unicode(), Qt::NoModifier, QString(c), w->window()->windowHandle());
}

// Ctrl+A, the text typed ("\n": the Enter key).
inline void SelectAllAndType(const QString& text)
{
    Key(Qt::Key_A, Qt::ControlModifier);
    for (QChar c : text) {
        if (c == u'\n') Key(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        else Key(c.toUpper().unicode(), Qt::NoModifier, QString(c));
    }
}

// The window manager's reports of a window's place, size and state reach the program when it
// pumps events, one after another in the order they were sent, each as the platform hands one
// on: what the platform knows of the window first, then the report.
inline void Report(QWindow* h, std::function<void()> report)
{
    QMetaObject::invokeMethod(h, std::move(report), Qt::QueuedConnection);
}

// The window manager reports w's window standing at `client` (its client area on the screen): the
// user's drag or resize, its own placing, its answer to the program's request.
inline void Geometry(QWidget* w, const QRect& client)
{
    QWindow* h = w->window()->windowHandle();
    Report(h, [h, client] {
        h->handle()->QPlatformWindow::setGeometry(client);
        QWindowSystemInterface::handleGeometryChange<QWindowSystemInterface::SynchronousDelivery>(h, client);
    });
}

// The window manager reports w's window maximized, full screen or restored.
inline void State(QWidget* w, Qt::WindowStates states)
{
    QWindow* h = w->window()->windowHandle();
    Report(h, [h, states] { QWindowSystemInterface::handleWindowStateChanged<QWindowSystemInterface::SynchronousDelivery>(h, states); });
}

} // namespace wsinput
