#pragma once

#include <QLabel>
#include <QString>
#include <QWidget>

namespace qm::test {

// The text of the toast shown over `shell`'s window, empty when none is shown.
inline QString toastText(const QWidget& shell) {
    const auto* toast = shell.window()->findChild<QLabel*>(QStringLiteral("toast"));
    return toast ? toast->text() : QString();
}

}  // namespace qm::test
