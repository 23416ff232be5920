/*
 * Counts the regular files of a folder tree, either on the calling thread or on a pool thread
 * through a future.
 */
#include "core/foundation/count_files.h"

#include <QThreadPool>

#include <filesystem>
#include <set>
#include <system_error>

namespace qm {
namespace fs = std::filesystem;

Result<int64_t> countFilesInDirectory(const QString& folder, int64_t stopAbove) {
    const fs::path root = fs::path(folder.toStdU16String());
    std::error_code error;
    if (!fs::is_directory(root, error)) return Error{QStringLiteral("文件夹不存在：") + folder};

    // The root counts as visited from the start, so a link back to it is not entered.
    std::set<fs::path> visited{fs::canonical(root, error)};
    int64_t count = 0;
    const auto options = fs::directory_options::follow_directory_symlink | fs::directory_options::skip_permission_denied;
    fs::recursive_directory_iterator it(root, options, error);
    for (const fs::recursive_directory_iterator end; !error && it != end; it.increment(error)) {
        const fs::directory_entry& entry = *it;
        // Kept apart from `error`, which ends the loop: an entry that cannot be examined is only
        // passed over.
        std::error_code statError;
        if (entry.is_directory(statError)) {
            // A folder reached a second time (through a link) is not counted again.
            const fs::path real = fs::canonical(entry.path(), statError);
            // The next increment would descend into this folder; this call makes it move on
            // instead.
            if (statError || !visited.insert(real).second) it.disable_recursion_pending();
        } else if (entry.is_regular_file(statError) && ++count > stopAbove) {
            // With a stopAbove of 10, the eleventh file ends the loop and 11 is returned.
            break;
        }
    }
    return count;
}

Future<Result<int64_t>> countFilesRecursively(const QString& folder, int64_t stopAbove) {
    auto [future, promise] = Future<Result<int64_t>>::make();
    QThreadPool::globalInstance()->start(
        [folder, stopAbove, promise = promise] { promise.set(countFilesInDirectory(folder, stopAbove)); });
    return future;
}

}  // namespace qm
