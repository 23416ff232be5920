#include "core/foundation/outside_name.h"

#include "core/foundation/peer_text.h"

#include <QFile>
#include <QFileInfo>

#include <climits>
#include <sys/stat.h>

namespace qm {
namespace {

constexpr qsizetype kShownNameLength = 80;

Error refused(const QString& name, const QString& why) {
    return Error{QStringLiteral("Refused name \"%1\": %2").arg(peerText(name, kShownNameLength), why)};
}

// A letter and a colon; checked by hand, as a regular expression cost more than the rest of the check.
bool hasDrivePrefix(const QString& name) {
    return name.size() >= 2 && name[0].unicode() < 0x80 && name[0].isLetter() && name[1] == u':';
}

QString withoutSendersFolders(const QString& name) {
    const qsizetype slash = std::max(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'));
    return slash < 0 ? name : name.mid(slash + 1);
}

bool isLink(const QByteArray& path) {
    struct stat status {};
    return ::lstat(path.constData(), &status) == 0 && S_ISLNK(status.st_mode);
}

}  // namespace

Result<QStringList> outsideNameParts(const QString& given, OutsideName kind) {
    const QString name = kind == OutsideName::lastPart ? withoutSendersFolders(given) : given;
    for (const QChar c : name)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) return refused(given, QStringLiteral("control character"));
    if (kind == OutsideName::single && (name.contains(u'/') || name.contains(u'\\')))
        return refused(given, QStringLiteral("a \"/\" or \"\\\" would make it a path"));
    if (name.startsWith(u'/')) return refused(given, QStringLiteral("absolute path"));
    if (hasDrivePrefix(name)) return refused(given, QStringLiteral("drive prefix"));
    const QStringList parts = name.split(u'/');
    for (const QString& part : parts) {
        if (part.isEmpty()) return refused(given, QStringLiteral("empty path part"));
        if (part == QStringLiteral(".") || part == QStringLiteral(".."))
            return refused(given, QStringLiteral("relative path part"));
        if (QFile::encodeName(part).size() > NAME_MAX)
            return refused(given, QStringLiteral("a name longer than %1 bytes").arg(NAME_MAX));
    }
    return parts;
}

Result<QString> pathInFolder(const QString& folder, const QString& name, OutsideName kind) {
    const Result<QStringList> parts = outsideNameParts(name, kind);
    if (!parts) return parts.error();
    if (folder.isEmpty()) return refused(name, QStringLiteral("no folder to put it in"));
    QString path = folder;
    while (path.endsWith(u'/')) path.chop(1);  // the root becomes "", its files "/name"
    for (const QString& part : *parts) {
        path += u'/' + part;
        const QByteArray encoded = QFile::encodeName(path);
        if (encoded.size() >= PATH_MAX) return refused(name, QStringLiteral("a path longer than %1 bytes").arg(PATH_MAX - 1));
        if (isLink(encoded)) return refused(name, QStringLiteral("%1 is a link").arg(peerText(part, kShownNameLength)));
    }
    return path;
}

bool liesInFolder(const QString& folder, const QString& path) {
    if (folder.isEmpty() || path.isEmpty() || isLink(QFile::encodeName(path))) return false;
    const QString root = QFileInfo(folder).canonicalFilePath();
    const QString place = QFileInfo(QFileInfo(path).absolutePath()).canonicalFilePath();
    if (root.isEmpty() || place.isEmpty()) return false;
    return place == root || place.startsWith(root == QStringLiteral("/") ? root : root + u'/');
}

}  // namespace qm
