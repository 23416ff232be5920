#pragma once

#include "core/foundation/result.h"

#include <QString>
#include <QStringList>

#include <variant>

namespace qm {

// What a name chosen outside this program (by a peer, a drive, a message, the clipboard) may
// stand for before it becomes a path in one of our folders.
enum class OutsideName {
    single,        // one name: a "/" or "\" in it is refused
    lastPart,      // a name that may carry its sender's folders: only what follows the last "/" or "\" counts
    relativePath,  // folders below the folder, separated by "/", then the file name; "\" is an ordinary character
};

// Why a name from outside gets no path: the name as given, the reason, the part that is a link and
// the byte limit that was passed, where the reason has them.
struct NameRefusal {
    enum class Reason {
        controlCharacter,
        separator,
        absolutePath,
        drivePrefix,
        emptyPart,
        relativePart,
        partTooLong,
        noFolder,
        pathTooLong,
        link,
    };
    QString name;
    Reason reason;
    QString part;
    int limit = 0;
};

// The refusal in English, for logs and stored records: Refused name "<name, cut>": <why>.
Error refusalError(const NameRefusal& refusal);

// The parts (folders, then the file name) that `name` stands for, or why no path may come of it:
// empty, ".", "..", an empty part, an absolute path, a drive prefix, NUL or another control
// character, a part longer than the file system takes (NAME_MAX bytes).
Result<QStringList> outsideNameParts(const QString& name, OutsideName kind);
std::variant<QStringList, NameRefusal> checkOutsideName(const QString& name, OutsideName kind);

// The path `name` gives inside `folder`, or why it gets none: what outsideNameParts refuses, a
// path longer than the system takes (PATH_MAX bytes), or a part below the folder that is a
// symbolic link now (a link could lead a path-based reader or writer out of the folder).
// The one way a name from outside becomes a local path.
Result<QString> pathInFolder(const QString& folder, const QString& name, OutsideName kind);
std::variant<QString, NameRefusal> placeInFolder(const QString& folder, const QString& name, OutsideName kind);

// Whether the file at `path` lies in `folder` or below it, with the links of both resolved, and is
// not itself a link.
bool liesInFolder(const QString& folder, const QString& path);

}  // namespace qm
