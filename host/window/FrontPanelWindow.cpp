/*
 * Runs the window on the calling thread and lets other threads close it or ask for a tone. Both
 * reach the application through a pointer guarded by a mutex and post queued calls to it. Each
 * pointer is cleared before the QApplication is destroyed, so a late caller finds null and posts
 * nothing.
 */
#include "host/window/FrontPanelWindow.h"

#include "host/window/FrontPanelDialog.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>

#include <memory>
#include <mutex>

namespace window {

namespace {

struct CloseState {
    std::mutex mutex;
    QApplication* app = nullptr;
    bool requested = false;
};

CloseState& Close() {
    static CloseState state;
    return state;
}

// The window's tone player: posts each request to the window's thread,
// where it beeps after its pause. Detached before the application goes.
struct ToneTarget {
    std::mutex mutex;
    QApplication* app = nullptr;
};

void InstallTonePlayer(WindowHooks& hooks, const std::shared_ptr<ToneTarget>& target) {
    if (!hooks.setTonePlayer) return;
    // The player shares ownership of the target, so a copy still held elsewhere can lock the mutex
    // after the run has returned.
    hooks.setTonePlayer([target](const platform::ToneRequest& request) {
        std::lock_guard<std::mutex> lock(target->mutex);
        if (target->app == nullptr) return;
        QMetaObject::invokeMethod(
            target->app,
            [delay = request.delayMs] { QTimer::singleShot(delay, [] { QApplication::beep(); }); },
            Qt::QueuedConnection);
    });
}

} // namespace

WindowExit RunFrontPanelWindow(int& argc, char** argv, WindowHooks& hooks) {
    QApplication app(argc, argv);
    {
        std::lock_guard<std::mutex> lock(Close().mutex);
        if (Close().requested) {
            // The request is used up here, so that the following run starts normally.
            Close().requested = false;
            return WindowExit::Requested;
        }
        Close().app = &app;
    }
    auto tones = std::make_shared<ToneTarget>();
    tones->app = &app;
    InstallTonePlayer(hooks, tones);

    WindowExit exit = WindowExit::Closed;
    {
        FrontPanelDialog window(hooks);
        window.move(0, 0);
        window.show();
        app.exec();
        // Declared after the window, the lock is released before the window is destroyed.
        std::lock_guard<std::mutex> lock(Close().mutex);
        if (Close().requested) exit = WindowExit::Requested;
        Close().requested = false;
        Close().app = nullptr;
    }
    if (hooks.setTonePlayer) hooks.setTonePlayer({});
    {
        // A tone call already under way holds this mutex, so the application cannot go while that
        // call is posting.
        std::lock_guard<std::mutex> lock(tones->mutex);
        tones->app = nullptr;
    }
    return exit;
}

void CloseFrontPanelWindow() {
    std::lock_guard<std::mutex> lock(Close().mutex);
    // Set before quit is posted, so the run can tell a requested end from the user's closing.
    Close().requested = true;
    if (Close().app != nullptr)
        QMetaObject::invokeMethod(Close().app, &QCoreApplication::quit, Qt::QueuedConnection);
}

} // namespace window
