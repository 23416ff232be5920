/*
 * Builds the outbox and web-share screens from one set of services and pushes them on the shell
 * navigator; the outbox reaches the second screen only through a hook set here.
 */
#include "ui/sending/sending_navigation.h"

#include "ui/sending/selected_files_page.h"
#include "ui/sending/web_send_page.h"
#include "ui/shell/shell_navigator.h"

#include <QPointer>
#include <QPushButton>

namespace qm {

void openSelectedFilesPage(ShellNavigator& navigator, const SendingScreenServices& services) {
    const QPointer<ShellNavigator> nav(&navigator);
    SelectedFilesPageHooks hooks;
    hooks.close = [nav] {
        if (nav) nav->pop();
    };
    // `services` is captured by value because the hook outlives this call; copying it copies only
    // pointers to the notifiers.
    hooks.openWebShare = [nav, services](const std::vector<CrossFile>& files) {
        if (nav) openWebSendPage(*nav, services, files);
    };
    auto* page = new SelectedFilesPage(*services.files, std::move(hooks));
    navigator.push(page, SelectedFilesPage::title(), page->webShareButton());
}

void openWebSendPage(ShellNavigator& navigator, const SendingScreenServices& services, const std::vector<CrossFile>& files) {
    navigator.push(new WebSendPage(files, *services.server, *services.network, *services.settings, *services.self),
                   WebSendPage::title());
}

}  // namespace qm
