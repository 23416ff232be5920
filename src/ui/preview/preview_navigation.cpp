/*
 * Builds each preview page without a parent and hands it to the navigator together with its title
 * and, for the text pages, its copy button. Only the media page needs a connection for closing,
 * because it is pushed without the navigator's bar.
 */
#include "ui/preview/preview_navigation.h"

#include "ui/preview/media_preview_page.h"
#include "ui/preview/pdf_preview_page.h"
#include "ui/preview/text_tile_preview_page.h"
#include "ui/shell/shell_navigator.h"

#include <QPointer>
#include <QToolButton>

namespace qm {

void openMediaPreview(ShellNavigator& navigator, std::vector<MediaFileModel> list, const MediaFileModel& current,
                      int index) {
    auto* page = new MediaPreviewPage(std::move(list), current, index);
    const QPointer<ShellNavigator> nav(&navigator);
    // The navigator is the connection's context, so the connection ends when the navigator is
    // destroyed.
    QObject::connect(page, &MediaPreviewPage::closeRequested, &navigator, [nav] {
        if (nav) nav->pop();
    });
    // The page draws its own bar, without a back button.
    navigator.push(page, MediaPreviewPage::titleFor(current, index), nullptr, false);
}

void openPdfPreview(ShellNavigator& navigator, const QString& path) {
    navigator.push(new PDFPreviewPage(path), PDFPreviewPage::title());
}

void openTextPreview(ShellNavigator& navigator, const QString& text, TextCopier copy) {
    auto* page = new TextPreviewPage(text, std::move(copy));
    // The button belongs to the page but is shown in the bar, so the page must exist before the
    // push.
    navigator.push(page, TextPreviewPage::title(), page->copyButton());
}

void openTextFilePreview(ShellNavigator& navigator, std::optional<QString> path) {
    auto* page = new TextTilePreviewPage(std::move(path));
    navigator.push(page, TextTilePreviewPage::title(), page->copyButton());
}

}  // namespace qm
