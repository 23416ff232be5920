#pragma once

#include "core/clipboard/clipboard_watcher.h"
#include "core/clipboard/system_clipboard.h"

#include <QObject>

namespace qm {

// The desktop's clipboard through Qt: reads, writes and, while started, reports every change,
// also one made by another program while the window is not focused (on X11 Qt hears of the
// selection's new owner at once). Needs a running QGuiApplication.
class GuiClipboard : public QObject, public ClipboardWatcher, public SystemClipboard {
public:
    explicit GuiClipboard(QObject* parent = nullptr) : QObject(parent) {}

    void start() override;
    void stop() override;
    bool watching() const { return static_cast<bool>(watching_); }

    std::optional<QString> text() const override;
    Status setText(const QString& text) override;

private:
    QMetaObject::Connection watching_;
};

}  // namespace qm
