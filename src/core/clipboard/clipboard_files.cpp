/*
 * Turns the clipboard's contents into a list of local file paths. An image is first written as a
 * PNG into the cache folder and gives that one path, while file references give their own paths.
 * Whatever cannot be used is logged and left out.
 */
#include "core/clipboard/clipboard_files.h"

#include "core/foundation/file_paths.h"
#include "core/foundation/logger.h"
#include "core/foundation/outside_name.h"
#include "core/foundation/peer_text.h"

#include <QDateTime>
#include <QFileInfo>
#include <QMimeData>
#include <QSaveFile>
#include <QUrl>

namespace qm {
namespace {

const Logger clipboardFilesLog(QStringLiteral("clipboard_utils"));

const QString kPngType = QStringLiteral("image/png");

// "kvo_clipboard_<ms>.png", or with "-2", "-3" ... before ".png" when an image saved in the same
// millisecond holds that name already.
Result<QString> freeCacheName(const QString& folder) {
    const QString stem = QStringLiteral("kvo_clipboard_") + QString::number(QDateTime::currentMSecsSinceEpoch());
    Result<QString> path = pathInFolder(folder, stem + QStringLiteral(".png"), OutsideName::single);
    // Ends at the first free name or when pathInFolder fails. If the plain name and "-2" exist, n
    // reaches 3 and "-3" is returned.
    for (int n = 2; path && QFileInfo::exists(*path); ++n)
        path = pathInFolder(folder, stem + u'-' + QString::number(n) + QStringLiteral(".png"), OutsideName::single);
    return path;
}

Result<QString> saveClipboardImage(const QByteArray& png) {
    const Result<QString> folder = clipboardCachePath();
    if (!folder) return folder.error();
    const Result<QString> free = freeCacheName(*folder);
    if (!free) return free.error();
    const QString& path = *free;
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and moves it into place on commit, so a failed or short
    // write leaves no partial image under the final name.
    if (!file.open(QIODevice::WriteOnly) || file.write(png) != png.size() || !file.commit()) {
        return Error{QStringLiteral("cannot write ") + path + QStringLiteral(": ") + file.errorString()};
    }
    return path;
}

}  // namespace

// Keeps a missing list apart from an empty one: "null" against "[]", and "[a, b]" for two entries.
QString listText(const std::optional<QStringList>& list) {
    return list ? u'[' + list->join(QStringLiteral(", ")) + u']' : QStringLiteral("null");
}

std::optional<QStringList> clipboardCacheFileList(const QMimeData* contents) {
    if (!contents) {
        clipboardFilesLog.warning(QStringLiteral("读取剪贴板失败: ") + QStringLiteral("the clipboard cannot be read"));
        return std::nullopt;
    }
    QStringList paths;
    // The clipboard holds one item; one that offers an image and a file reference is an image.
    if (contents->hasFormat(kPngType)) {
        clipboardFilesLog.info(QStringLiteral("获取到图片"));
        // A failed save does not fall back to file references; the list stays empty and the result
        // is none.
        const Result<QString> saved = saveClipboardImage(contents->data(kPngType));
        if (saved) {
            clipboardFilesLog.info(QStringLiteral("剪贴板图片已保存到: ") + *saved);
            paths.append(*saved);
        } else {
            clipboardFilesLog.warning(QStringLiteral("保存剪贴板图片失败: ") + saved.error().message);
        }
    } else {
        for (const QUrl& url : contents->urls()) {
            // Only this entry is skipped, so a web link among local files does not lose the
            // others.
            if (!url.isLocalFile()) {
                clipboardFilesLog.info(QStringLiteral("解析剪贴板文件路径失败: ") + peerText(url.toString()) +
                         QStringLiteral(" is not a local file"));
                continue;
            }
            const QString path = url.toLocalFile();
            clipboardFilesLog.info(QStringLiteral("从剪贴板获取到文件: ") + path);
            paths.append(path);
        }
    }
    // An empty list is never returned, so a caller that gets a list can rely on at least one path.
    if (paths.isEmpty()) return std::nullopt;
    return paths;
}

}  // namespace qm
