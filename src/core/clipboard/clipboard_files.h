#pragma once

#include <QStringList>

#include <optional>

class QMimeData;

namespace qm {

// The files that clipboard contents hold: a PNG image saved as "kvo_clipboard_<ms>.png" in the
// clipboard cache folder (another number after the time when that name is taken) and listed by
// that path, or else each local file reference as its path; anything else is skipped. None when
// nothing is listed (a failed save is logged as a warning).
std::optional<QStringList> clipboardCacheFileList(const QMimeData* contents);

// How lists appear in log lines: "[a, b]", or "null" for none.
QString listText(const std::optional<QStringList>& list);

}  // namespace qm
