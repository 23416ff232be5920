#pragma once

#include "core/foundation/platform.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <optional>

class QKeyEvent;
class QWidget;

namespace qm {

class ClipboardNotifier;

// The files the system clipboard holds (file references, a PNG image through the cache).
std::optional<QStringList> getClipboardContentCacheFileList();

// The in-app copy-file shortcut: the physical V key with Control (Command on macOS) while the
// window has the keyboard focus moves the clipboard's files and folders into the pending-send
// list. The key press still reaches the focused control.
class CopyFileShortcut : public QObject {
    Q_OBJECT
public:
    // `clipboard` gives the clipboard state when the shortcut is pressed; none skips the press.
    using ClipboardSource = std::function<ClipboardNotifier*()>;
    CopyFileShortcut(QWidget& window, ClipboardSource clipboard, Platform platform = currentPlatform());

    // Whether a key press is the shortcut.
    static bool matches(const QKeyEvent& event, Platform platform);

    // What the shortcut does.
    void onPressed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& window_;
    ClipboardSource clipboard_;
    Platform platform_;
};

// Registers the copy-file shortcut unless on mobile; it lives as long as the window.
void registerHotKeys(QWidget& window, CopyFileShortcut::ClipboardSource clipboard,
                     Platform platform = currentPlatform());

}  // namespace qm
