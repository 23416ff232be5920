#pragma once

#include <QString>
#include <QUrl>

#include <functional>

class QWidget;

namespace qm {

// Whether the whole text is a web address: an optional http, https or ftp scheme, a host with a
// top-level part of 2 to 6 letters, any ports and an optional path.
bool isWebAddress(const QString& text);

// Opens a web address in the system's default handler; false when the system refuses.
using UrlOpener = std::function<bool(const QUrl&)>;
UrlOpener systemUrlOpener();

// A tapped highlighted text: opened when it is a web address, otherwise, or when the system cannot
// open it, a toast over `anchor` says why.
void onSpecialTextTap(QWidget* anchor, const QString& text, const UrlOpener& open = systemUrlOpener());

}  // namespace qm
