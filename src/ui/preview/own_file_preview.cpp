/*
 * Routes PDF and text files to their built-in pages through the caller's pusher, and leaves other
 * kinds to the caller by returning false.
 */
#include "ui/preview/own_file_preview.h"

#include "core/i18n/translations.h"
#include "ui/preview/pdf_preview_page.h"
#include "ui/preview/text_tile_preview_page.h"

#include <QFileInfo>

namespace qm {

bool openOwnFilePreview(FileType type, const QString& path, const PagePusher& push,
                        const std::function<void(const QString& text)>& toast) {
    if (type != FileType::pdf && type != FileType::text) return false;
    if (!QFileInfo(path).isFile()) {
        if (toast) toast(t().general.fileNotExist());
        // True means the kind was handled here, not that a page opened.
        return true;
    }
    if (!push) return true;
    if (type == FileType::pdf) {
        push(new PDFPreviewPage(path), PDFPreviewPage::title(), nullptr, true);
    } else {
        // Kept in a variable because the bar's action is the page's own copy button.
        auto* page = new TextTilePreviewPage(path);
        push(page, TextTilePreviewPage::title(), page->copyButton(), true);
    }
    return true;
}

}  // namespace qm
