#pragma once

#include <QStringList>

#include <optional>

class QMimeData;

namespace qm {

// The files that clipboard contents hold: each file reference as its path, a PNG image saved as
// "kvo_clipboard_<ms>.png" in the clipboard cache folder and listed by that path; anything else
// is skipped. None when nothing is listed or saving fails (logged as a warning).
std::optional<QStringList> clipboardCacheFileList(const QMimeData* contents);

// How lists appear in log lines: "[a, b]", or "null" for none.
QString listText(const std::optional<QStringList>& list);

}  // namespace qm
