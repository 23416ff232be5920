#include "core/clipboard/clipboard_files.h"

#include "core/foundation/file_paths.h"
#include "core/foundation/logger.h"

#include <QDateTime>
#include <QMimeData>
#include <QSaveFile>
#include <QUrl>

namespace qm {
namespace {

const Logger log(QStringLiteral("ClipboardHelper"));

const QString kPngType = QStringLiteral("image/png");

Result<QString> saveClipboardImage(const QByteArray& png) {
    const Result<QString> folder = clipboardCachePath();
    if (!folder) return folder.error();
    const QString path = *folder + QStringLiteral("/kvo_clipboard_") +
                         QString::number(QDateTime::currentMSecsSinceEpoch()) + QStringLiteral(".png");
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(png) != png.size() || !file.commit()) {
        return Error{QStringLiteral("cannot write ") + path + QStringLiteral(": ") + file.errorString()};
    }
    return path;
}

}  // namespace

QString listText(const std::optional<QStringList>& list) {
    return list ? u'[' + list->join(QStringLiteral(", ")) + u']' : QStringLiteral("null");
}

std::optional<QStringList> clipboardCacheFileList(const QMimeData* contents) {
    if (!contents) return std::nullopt;
    QStringList paths;
    for (const QUrl& url : contents->urls()) {
        if (url.isLocalFile()) paths.append(url.toLocalFile());
    }
    if (contents->hasFormat(kPngType)) {
        const Result<QString> saved = saveClipboardImage(contents->data(kPngType));
        if (!saved) {
            log.warning(QStringLiteral("读取剪贴板失败: ") + saved.error().message);
            return std::nullopt;
        }
        paths.append(*saved);
    }
    if (paths.isEmpty()) return std::nullopt;
    return paths;
}

}  // namespace qm
