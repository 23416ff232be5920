/*
 * Reads, writes and watches the system clipboard through Qt. The connection in `watching_` is the
 * whole watch state: `start` makes it, `stop` breaks it, and each change in between goes on to the
 * listeners.
 */
#include "ui/window/gui_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace qm {

void GuiClipboard::start() {
    // A second connection would report each change twice.
    if (watching_) return;
    if (QClipboard* clipboard = QGuiApplication::clipboard()) {
        watching_ = connect(clipboard, &QClipboard::dataChanged, this, [this] { notifyListeners(); });
    }
}

void GuiClipboard::stop() {
    disconnect(watching_);
    watching_ = {};
}

std::optional<QString> GuiClipboard::text() const {
    const QClipboard* clipboard = QGuiApplication::clipboard();
    const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
    // Content without a text form gives nullopt, not an empty string.
    if (!data || !data->hasText()) return std::nullopt;
    return data->text();
}

Status GuiClipboard::setText(const QString& text) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) return Error{QStringLiteral("there is no system clipboard")};
    clipboard->setText(text);
    // Qt reports no failure of its own: a clipboard that did not take the text shows another.
    if (clipboard->text() != text) return Error{QStringLiteral("the system clipboard did not take the text")};
    return {};
}

}  // namespace qm
