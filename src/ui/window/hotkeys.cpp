#include "ui/window/hotkeys.h"

#include "core/clipboard/clipboard_files.h"
#include "core/clipboard/clipboard_notifier.h"
#include "core/foundation/logger.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QWidget>
#include <QWindow>

namespace qm {
namespace {

const Logger hotkeysLog(QStringLiteral("hotkeys"));

// The V key's place on the keyboard as the X server numbers it (evdev), whatever the layout.
constexpr quint32 kXkbKeycodeV = 55;

}  // namespace

std::optional<QStringList> getClipboardContentCacheFileList() {
    const QClipboard* clipboard = QGuiApplication::clipboard();
    return clipboardCacheFileList(clipboard ? clipboard->mimeData() : nullptr);
}

CopyFileShortcut::CopyFileShortcut(QWidget& window, ClipboardSource clipboard, Platform platform)
    : QObject(&window), window_(window), clipboard_(std::move(clipboard)), platform_(platform) {
    // Every key press of the focused window passes through the application first.
    qApp->installEventFilter(this);
}

bool CopyFileShortcut::matches(const QKeyEvent& event, Platform platform) {
    // Qt reports the Command key as Control on macOS.
    if ((event.modifiers() & ~Qt::KeypadModifier) != Qt::ControlModifier) return false;
    if (event.isAutoRepeat()) return false;
    if (platform == Platform::Linux && event.nativeScanCode() != 0) return event.nativeScanCode() == kXkbKeycodeV;
    return event.key() == Qt::Key_V;
}

bool CopyFileShortcut::eventFilter(QObject* watched, QEvent* event) {
    // The window system delivers a key press to the focused window first; only that delivery
    // counts, not its passage through the widgets below.
    if (event->type() != QEvent::KeyPress || watched != window_.windowHandle()) return false;
    if (!window_.isActiveWindow()) return false;
    if (matches(static_cast<const QKeyEvent&>(*event), platform_)) onPressed();
    return false;
}

void CopyFileShortcut::onPressed() {
    hotkeysLog.info(QStringLiteral("检测到应用内粘贴操作"));
    const std::optional<QStringList> files = getClipboardContentCacheFileList();
    hotkeysLog.info(QStringLiteral("cached to file: ") + listText(files));
    if (!files) return;
    hotkeysLog.info(QStringLiteral("复制的文件路径: ") + listText(files));
    ClipboardNotifier* clipboard = clipboard_();
    if (!clipboard) return;
    clipboard->setState(CurrentClipboardData{*files, CurrentClipboardData::kFiles});
    clipboard->applyData();
}

void registerHotKeys(QWidget& window, CopyFileShortcut::ClipboardSource clipboard, Platform platform) {
    if (checkPlatformIsMobile(platform)) return;
    new CopyFileShortcut(window, std::move(clipboard), platform);
}

}  // namespace qm
