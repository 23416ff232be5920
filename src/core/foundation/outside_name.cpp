/*
 * Decides whether a name from outside may become a local path. The text rules come first and do
 * not touch the file system: they reduce the name according to its kind and split it into parts.
 * The parts are then added to the folder one by one, with length and links tested at each step.
 * Refusals travel as NameRefusal values, which the Result forms turn into English errors.
 * liesInFolder starts from a finished path instead and compares resolved folders.
 */
#include "core/foundation/outside_name.h"

#include "core/foundation/peer_text.h"

#include <QFile>
#include <QFileInfo>

#include <climits>
#include <sys/stat.h>

namespace qm {
namespace {

// Bounds names in messages only; it does not limit which names are accepted.
constexpr qsizetype kShownNameLength = 80;

QString englishReason(const NameRefusal& refusal) {
    using Reason = NameRefusal::Reason;
    switch (refusal.reason) {
    case Reason::controlCharacter: return QStringLiteral("control character");
    case Reason::separator: return QStringLiteral("a \"/\" or \"\\\" would make it a path");
    case Reason::absolutePath: return QStringLiteral("absolute path");
    case Reason::drivePrefix: return QStringLiteral("drive prefix");
    case Reason::emptyPart: return QStringLiteral("empty path part");
    case Reason::relativePart: return QStringLiteral("relative path part");
    case Reason::partTooLong: return QStringLiteral("a name longer than %1 bytes").arg(refusal.limit);
    case Reason::noFolder: return QStringLiteral("no folder to put it in");
    case Reason::pathTooLong: return QStringLiteral("a path longer than %1 bytes").arg(refusal.limit);
    case Reason::link: return QStringLiteral("%1 is a link").arg(peerText(refusal.part, kShownNameLength));
    }
    return {};
}

// A letter and a colon; checked by hand, as a regular expression cost more than the rest of the check.
bool hasDrivePrefix(const QString& name) {
    // The ASCII test keeps letters of other scripts from counting: "C:notes" has a prefix,
    // "é:notes" has none.
    return name.size() >= 2 && name[0].unicode() < 0x80 && name[0].isLetter() && name[1] == u':';
}

QString withoutSendersFolders(const QString& name) {
    // Whichever separator comes last counts: "a\b/c.txt" gives "c.txt". A name ending in one gives
    // "", which the caller refuses as an empty part.
    const qsizetype slash = std::max(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'));
    return slash < 0 ? name : name.mid(slash + 1);
}

bool isLink(const QByteArray& path) {
    struct stat status {};
    // lstat looks at the link itself rather than its target. A path that does not exist is no
    // link, so new files pass.
    return ::lstat(path.constData(), &status) == 0 && S_ISLNK(status.st_mode);
}

template <typename T>
Result<T> asResult(std::variant<T, NameRefusal> checked) {
    if (auto* refusal = std::get_if<NameRefusal>(&checked)) return refusalError(*refusal);
    return std::get<T>(std::move(checked));
}

}  // namespace

Error refusalError(const NameRefusal& refusal) {
    return Error{QStringLiteral("Refused name \"%1\": %2").arg(peerText(refusal.name, kShownNameLength), englishReason(refusal))};
}

std::variant<QStringList, NameRefusal> checkOutsideName(const QString& given, OutsideName kind) {
    using Reason = NameRefusal::Reason;
    const auto refused = [&given](Reason reason, int limit = 0) { return NameRefusal{given, reason, {}, limit}; };
    // Reduced before the checks, so "/tmp/x" passes as "x" with lastPart but is refused as
    // absolute with relativePath. A refusal still carries the name as given.
    const QString name = kind == OutsideName::lastPart ? withoutSendersFolders(given) : given;
    for (const QChar c : name)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) return refused(Reason::controlCharacter);
    if (kind == OutsideName::single && (name.contains(u'/') || name.contains(u'\\'))) return refused(Reason::separator);
    if (name.startsWith(u'/')) return refused(Reason::absolutePath);
    if (hasDrivePrefix(name)) return refused(Reason::drivePrefix);
    // An empty name splits into one empty part, so "", "a//b" and "a/" are all refused in the
    // loop.
    const QStringList parts = name.split(u'/');
    for (const QString& part : parts) {
        if (part.isEmpty()) return refused(Reason::emptyPart);
        if (part == QStringLiteral(".") || part == QStringLiteral("..")) return refused(Reason::relativePart);
        // Counts encoded bytes, not characters: with a NAME_MAX of 255, 100 characters of three
        // bytes each are too long.
        if (QFile::encodeName(part).size() > NAME_MAX) return refused(Reason::partTooLong, NAME_MAX);
    }
    return parts;
}

Result<QStringList> outsideNameParts(const QString& name, OutsideName kind) { return asResult(checkOutsideName(name, kind)); }

std::variant<QString, NameRefusal> placeInFolder(const QString& folder, const QString& name, OutsideName kind) {
    using Reason = NameRefusal::Reason;
    std::variant<QStringList, NameRefusal> parts = checkOutsideName(name, kind);
    if (auto* refusal = std::get_if<NameRefusal>(&parts)) return std::move(*refusal);
    if (folder.isEmpty()) return NameRefusal{name, Reason::noFolder, {}, 0};
    QString path = folder;
    while (path.endsWith(u'/')) path.chop(1);  // the root becomes "", its files "/name"
    // For "a/b.txt" in "/data" this tests "/data/a", then "/data/a/b.txt". The folder itself may
    // be a link; only what lies below it is tested.
    for (const QString& part : std::get<QStringList>(parts)) {
        path += u'/' + part;
        const QByteArray encoded = QFile::encodeName(path);
        // PATH_MAX counts the closing NUL, so the longest path has one byte less.
        if (encoded.size() >= PATH_MAX) return NameRefusal{name, Reason::pathTooLong, {}, PATH_MAX - 1};
        if (isLink(encoded)) return NameRefusal{name, Reason::link, part, 0};
    }
    return path;
}

Result<QString> pathInFolder(const QString& folder, const QString& name, OutsideName kind) {
    return asResult(placeInFolder(folder, name, kind));
}

bool liesInFolder(const QString& folder, const QString& path) {
    if (folder.isEmpty() || path.isEmpty() || isLink(QFile::encodeName(path))) return false;
    const QString root = QFileInfo(folder).canonicalFilePath();
    // Only the parent is resolved, so the file need not exist, but its folder must:
    // canonicalFilePath() is empty for a missing one.
    const QString place = QFileInfo(QFileInfo(path).absolutePath()).canonicalFilePath();
    if (root.isEmpty() || place.isEmpty()) return false;
    // The added slash keeps "/database" from counting as inside "/data"; the root already ends in
    // one.
    return place == root || place.startsWith(root == QStringLiteral("/") ? root : root + u'/');
}

}  // namespace qm
