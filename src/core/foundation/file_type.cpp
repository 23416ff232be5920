/*
 * Maps names, MIME types and file extensions to a coarse file kind, and extensions to MIME types.
 * One table serves both directions between a kind and its name, so a written name reads back as
 * the same kind. The MIME readers differ in strictness, and the extension lookup keeps its answers
 * in a cache shared by all threads.
 */
#include "core/foundation/file_type.h"

#include <QHash>
#include <QMimeDatabase>

#include <array>
#include <mutex>
#include <utility>

namespace qm {
namespace {

constexpr qsizetype kCachedExtensions = 512;

// A new kind needs a row here, and the array size raised with it; without the row it would be
// written as "other" and its name would not parse.
constexpr std::array<std::pair<FileType, const char*>, 7> kNames{{{FileType::image, "image"},
                                                                  {FileType::video, "video"},
                                                                  {FileType::pdf, "pdf"},
                                                                  {FileType::text, "text"},
                                                                  {FileType::apk, "apk"},
                                                                  {FileType::other, "other"},
                                                                  {FileType::direct, "direct"}}};

const QString kApkMime = QStringLiteral("application/vnd.android.package-archive");

}  // namespace

QString fileTypeNameOf(FileType type) {
    for (const auto& [value, name] : kNames) {
        if (value == type) return QString::fromLatin1(name);
    }
    return QStringLiteral("other");
}

std::optional<FileType> parseFileTypeName(const QString& name) {
    for (const auto& [value, entry] : kNames) {
        if (name == QLatin1StringView(entry)) return value;
    }
    return std::nullopt;
}

Result<FileType> fileTypeFromString(const QString& name) {
    if (auto type = parseFileTypeName(name)) return *type;
    return Error{QStringLiteral("\"%1\" names no file type").arg(name)};
}

// Kind names are tried before lower-casing, so they must match exactly: "IMAGE/PNG" gives image,
// but "Image" gives other.
FileType fileTypeFromMimeType(const QString& text) {
    if (auto type = parseFileTypeName(text)) return *type;
    const QString mime = text.toLower();
    if (mime.startsWith(u"image/")) return FileType::image;
    if (mime.startsWith(u"video/")) return FileType::video;
    if (mime == u"application/pdf") return FileType::pdf;
    if (mime.startsWith(u"text/") || mime == u"application/json" || mime == u"application/xml" ||
        mime == u"application/javascript")
        return FileType::text;
    if (mime == kApkMime || mime.endsWith(u".apk")) return FileType::apk;
    return FileType::other;
}

// Narrower than fileTypeFromMimeType: "application/json" gives other here and text there, and
// "IMAGE/PNG" gives other because nothing is lower-cased.
FileType fileTypeFromWire(const QString& text) {
    if (!text.contains(u'/')) return parseFileTypeName(text).value_or(FileType::other);
    if (text.startsWith(u"image/")) return FileType::image;
    if (text.startsWith(u"video/")) return FileType::video;
    if (text == u"application/pdf") return FileType::pdf;
    if (text.startsWith(u"text/")) return FileType::text;
    if (text == kApkMime) return FileType::apk;
    return FileType::other;
}

FileType guessFileType(const QString& fileName) {
    const qsizetype dot = fileName.lastIndexOf(u'.');
    // Only the part after the last dot counts, so a.tar.gz is judged by "gz" and becomes other. A
    // name without a dot has an empty extension, which matches nothing below.
    const QString extension = dot < 0 ? QString() : fileName.mid(dot + 1).toLower();
    static const QStringList images{QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("heic"),
                                    QStringLiteral("png"), QStringLiteral("gif"), QStringLiteral("svg")};
    if (images.contains(extension)) return FileType::image;
    if (extension == u"mp4" || extension == u"mov") return FileType::video;
    if (extension == u"pdf") return FileType::pdf;
    if (extension == u"txt") return FileType::text;
    if (extension == u"apk") return FileType::apk;
    return FileType::other;
}

QString lookupMime(const QString& fileName) {
    // By the extension alone: the table's whole-name patterns ("README*") do not apply.
    const qsizetype dot = fileName.lastIndexOf(u'.');
    const QString extension = dot < 0 ? QString() : fileName.mid(dot + 1);
    // A slash after the last dot means the dot belongs to a folder: my.dir/readme would yield
    // "dir/readme", which is no extension.
    if (extension.isEmpty() || extension.contains(u'/')) return QStringLiteral("application/octet-stream");
    // The database matches its glob patterns one by one, tens of microseconds a name: an offer and
    // its uploads ask again for every file, mostly of a few extensions. Any thread may ask.
    static std::mutex cacheMutex;
    static QHash<QString, QString> cache;
    // Held during the database lookup as well, so threads asking for the same new extension cause
    // one lookup. The result is copied out before the lock is released, so a later clear cannot
    // affect it.
    const std::lock_guard lock(cacheMutex);
    if (const auto known = cache.constFind(extension); known != cache.cend()) return *known;
    // The fixed base name "file" leaves only the extension to match, and MatchExtension keeps the
    // database from reading any file content.
    const QMimeType type =
        QMimeDatabase().mimeTypeForFile(QStringLiteral("file.") + extension, QMimeDatabase::MatchExtension);
    const QString name = !type.isValid() || type.isDefault() ? QStringLiteral("application/octet-stream") : type.name();
    // Clearing happens before the insert, so the cache never holds more than 512 entries; a
    // dropped extension is simply looked up again.
    if (cache.size() >= kCachedExtensions) cache.clear();  // bounded, whatever names come in
    cache.insert(extension, name);
    return name;
}

}  // namespace qm
