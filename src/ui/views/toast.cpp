/*
 * Shows a short message as a child label of the anchor's window. The label's object name is the
 * only record of the toast on screen: the next call finds it by that name, retires it and builds
 * another. A timer bound to the label ends its life.
 */
#include "ui/views/toast.h"

#include "core/i18n/failure_in_words.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QWidget>

namespace qm {
namespace {

constexpr auto kToastName = "toast";

}  // namespace

void showToast(QWidget* anchor, const QString& text, std::chrono::milliseconds duration) {
    if (!anchor) return;
    QWidget* window = anchor->window();
    if (auto* previous = window->findChild<QLabel*>(QString::fromLatin1(kToastName), Qt::FindDirectChildrenOnly)) {
        previous->deleteLater();
        // deleteLater leaves the old label in place until the event loop runs, so its name is
        // cleared to keep another call before then from finding it instead of the newer toast.
        previous->setObjectName(QString());
    }
    // A status the HTTP client named reaches the user as what it means.
    auto* toast = new QLabel(failureInWords(text), window);
    toast->setObjectName(QString::fromLatin1(kToastName));
    toast->setWordWrap(true);
    toast->setAlignment(Qt::AlignCenter);
    toast->setAttribute(Qt::WA_TransparentForMouseEvents);
    toast->setStyleSheet(QStringLiteral(
        "QLabel { background: rgba(32, 32, 32, 225); color: white; border-radius: 10px; padding: 10px 18px; }"));
    // A 400 pixel window allows 352, an 800 pixel one 460.
    const int maxWidth = qMin(460, window->width() - 48);
    toast->setMaximumWidth(maxWidth);
    toast->adjustSize();
    const QSize size(qMin(toast->sizeHint().width(), maxWidth), toast->heightForWidth(qMin(toast->sizeHint().width(), maxWidth)));
    toast->resize(size.width(), qMax(size.height(), toast->sizeHint().height()));
    toast->move((window->width() - toast->width()) / 2, window->height() - toast->height() - 48);
    toast->show();
    toast->raise();
    // With the toast as context, the timer does nothing if the label is destroyed first.
    QTimer::singleShot(duration, toast, &QObject::deleteLater);
}

void showToastOnTop(QWidget* window, const QString& text) {
    QWidget* modal = QApplication::activeModalWidget();
    showToast(modal ? modal : window, text);
}

}  // namespace qm
