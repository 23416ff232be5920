/*
 * Puts the transfer screens on the shell's navigator and takes them off again. Each request
 * fetches the services anew and does nothing without a navigator, and the receive side first
 * clears an ended progress screen from the top.
 */
#include "ui/transfer/transfer_screens.h"

#include "core/i18n/translations.h"
#include "ui/shell/shell_navigator.h"
#include "ui/transfer/progress_page.h"
#include "ui/transfer/send_page.h"
#include "ui/views/toast.h"

namespace qm {

TransferScreens::TransferScreens(std::function<TransferServices()> services, ReceivePageFactory receivePage)
    : services_(std::move(services)), receivePage_(std::move(receivePage)) {}

// The ended screen is dropped before the factory runs, so it is gone even when the factory returns
// no page.
void TransferScreens::openReceivePage() {
    const TransferServices services = services_();
    if (!services.navigator || !receivePage_) return;
    dropScreenOfEndedSession(*services.navigator);
    if (QWidget* page = receivePage_()) services.navigator->push(page, QString(), nullptr, false);
}

// Forwards to the longer overload without an app bar and with the session closed on leaving.
void TransferScreens::openProgressPage(const QString& sessionId) {
    if (ShellNavigator* navigator = services_().navigator) dropScreenOfEndedSession(*navigator);
    openProgressPage(false, true, sessionId);
}

// canPop() keeps the navigator's last screen in place. Just the top is examined: with three
// screens that is index 2, and an ended progress screen at index 1 stays.
void TransferScreens::dropScreenOfEndedSession(ShellNavigator& navigator) const {
    if (!navigator.canPop()) return;
    const auto* top = navigator.widget(navigator.count() - 1)->findChild<ProgressPage*>();
    if (top && top->sessionGone()) navigator.pop();
}

void TransferScreens::openSendPage(bool showAppBar, bool, const QString& sessionId) {
    // The send screen always gives its session up when it is left.
    const TransferServices services = services_();
    if (!services.navigator) return;
    services.navigator->push(new SendPage(services, sessionId), QString(), nullptr, showAppBar);
}

void TransferScreens::openProgressPage(bool showAppBar, bool closeSessionOnClose, const QString& sessionId) {
    const TransferServices services = services_();
    if (!services.navigator) return;
    // Made before the push because the page supplies its own title.
    auto* page = new ProgressPage(services, showAppBar, closeSessionOnClose, sessionId);
    services.navigator->push(page, page->title(), nullptr, showAppBar);
}

// Searches the whole stack, since the progress screen may lie under another one. The cast covers a
// page that is itself the navigator's entry, findChild() one nested inside it, as findChild() does
// not test the object it is called on.
void TransferScreens::showSenderIdle(const QString& sessionId) {
    ShellNavigator* navigator = services_().navigator;
    if (!navigator) return;
    const QString text = t().progressPage.senderIdle();
    bool shown = false;
    for (int i = 0; i < navigator->count(); ++i) {
        QWidget* screen = navigator->widget(i);
        auto* page = qobject_cast<ProgressPage*>(screen);
        if (!page) page = screen->findChild<ProgressPage*>();
        if (page && page->sessionId() == sessionId) {
            page->showEndReason(text);
            shown = true;
        }
    }
    if (!shown) showToast(navigator, text);
}

void TransferScreens::popToRoot() {
    if (ShellNavigator* navigator = services_().navigator) navigator->popToRoot();
}

void TransferScreens::popTop() {
    if (ShellNavigator* navigator = services_().navigator) navigator->pop();
}

}  // namespace qm
