/*
 * Lists the regular files below a folder, subfolders included, as CrossFile entries.
 * readFolderEntries checks the root and starts a Walk; visit goes down depth first, and add builds
 * each entry, shows it to onEntry and stores it. The first listing error ends the walk and no list
 * is returned, though onEntry has already seen the entries before it.
 */
#include "core/lan/folder_listing.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <filesystem>
#include <set>
#include <system_error>

namespace qm {
namespace {
namespace fs = std::filesystem;

QString qPath(const fs::path& path) { return QString::fromStdU16String(path.generic_u16string()); }

Error listingError(const fs::path& path, const std::error_code& error) {
    return Error{QStringLiteral("cannot list %1: %2").arg(qPath(path), QString::fromLocal8Bit(error.message()))};
}

// Holds onEntry by reference, so it must not outlive the call that made it.
struct Walk {
    QString baseName;
    fs::path root;
    const std::function<void(const CrossFile&)>& onEntry;
    std::vector<CrossFile> entries;
    std::set<fs::path> ancestors;  // real paths of the folders on the way down

    Status visit(const fs::path& folder) {
        std::error_code error;
        const fs::path real = fs::canonical(folder, error);
        if (error) return listingError(folder, error);
        if (!ancestors.insert(real).second) return {};  // a link back up: entered already

        std::vector<fs::path> children;
        fs::directory_iterator it(folder, error);
        // A failed increment also ends the loop, so the check after it tells a broken listing from
        // a finished one.
        for (const fs::directory_iterator end; !error && it != end; it.increment(error))
            children.push_back(it->path());
        if (error) return listingError(folder, error);
        // Directory iteration has no fixed order; sorting makes the result repeatable.
        std::sort(children.begin(), children.end());

        for (const fs::path& child : children) {
            std::error_code statError;
            const fs::file_status status = fs::status(child, statError);  // through links
            // A dangling link, or a file gone since the listing, is skipped: it matches neither
            // branch below.
            if (statError && statError != std::errc::no_such_file_or_directory) return listingError(child, statError);
            if (fs::is_directory(status)) {
                if (Status nested = visit(child); !nested) return nested;
            } else if (fs::is_regular_file(status)) {
                if (Status added = add(child); !added) return added;
            }
        }
        // Taken out on the way up, so a folder linked from two places is listed under both names
        // and only loops are cut.
        ancestors.erase(real);
        return {};
    }

    Status add(const fs::path& file) {
        const QString relative = qPath(file.lexically_relative(root)).replace(u'\\', u'/');
        const QFileInfo info(qPath(file));
        CrossFile entry;
        // For root "/data/photos", the file "/data/photos/trip/a.jpg" is named
        // "photos/trip/a.jpg".
        entry.name = baseName + u'/' + relative;
        entry.fileType = guessFileType(entry.name);
        entry.size = info.size();
        entry.path = info.filePath();
        entry.lastModifiedMilli = getFileLastModifiedMilli(entry.path);
        if (onEntry) onEntry(entry);
        entries.push_back(std::move(entry));
        return {};
    }
};

}  // namespace

Result<std::vector<CrossFile>> readFolderEntries(const QString& folder,
                                                 const std::function<void(const CrossFile&)>& onEntry) {
    // Drops a trailing slash, with which fileName() below would return an empty base name.
    const QString cleaned = QDir::cleanPath(folder);
    const fs::path root(cleaned.toStdU16String());
    std::error_code error;
    if (!fs::is_directory(root, error)) return Error{QStringLiteral("%1 is not a folder").arg(folder)};
    Walk walk{QFileInfo(cleaned).fileName(), root, onEntry, {}, {}};
    if (Status listed = walk.visit(root); !listed) return listed.error();
    return std::move(walk.entries);
}

}  // namespace qm
