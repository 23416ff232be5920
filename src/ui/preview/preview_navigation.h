#pragma once

#include "ui/preview/media_file_model.h"
#include "ui/preview/text_preview_page.h"

#include <QString>

#include <optional>
#include <vector>

namespace qm {

class ShellNavigator;

// Each pushes its preview onto the navigator; the page's own close buttons pop it.
void openMediaPreview(ShellNavigator& navigator, std::vector<MediaFileModel> list, const MediaFileModel& current,
                      int index);
void openPdfPreview(ShellNavigator& navigator, const QString& path);
void openTextPreview(ShellNavigator& navigator, const QString& text, TextCopier copy = copyTextToClipboard);
void openTextFilePreview(ShellNavigator& navigator, std::optional<QString> path);

}  // namespace qm
