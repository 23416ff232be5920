/*
 * Decides whether a tapped text is a web address, then opens it or explains in a toast why not.
 */
#include "ui/preview/special_text_tap.h"

#include "core/i18n/translations.h"
#include "ui/views/toast.h"

#include <QDesktopServices>
#include <QRegularExpression>

namespace qm {

bool isWebAddress(const QString& text) {
    static const QRegularExpression address(QStringLiteral(
        R"(\A(?:(?i:https?|ftp)://)?(?:www.|[a-zA-Z0-9].)[a-zA-Z0-9.\-]+\.[a-zA-Z]{2,6}(?::[0-9]{1,5})*)"
        R"((?:/[a-zA-Z0-9.,;?'\\+&%$#=~_\-@]*)*\z)"));
    return address.match(text).hasMatch();
}

UrlOpener systemUrlOpener() {
    return [](const QUrl& url) { return QDesktopServices::openUrl(url); };
}

void onSpecialTextTap(QWidget* anchor, const QString& text, const UrlOpener& open) {
    // The pattern allows no surrounding spaces, so they are removed first.
    const QString trimmed = text.trimmed();
    if (!isWebAddress(trimmed)) {
        showToast(anchor, t().previews.notUrl(trimmed));
        return;
    }
    // An address without a scheme opens as http.
    if (!open(QUrl::fromUserInput(trimmed))) showToast(anchor, t().previews.cannotOpenLink(text));
}

}  // namespace qm
