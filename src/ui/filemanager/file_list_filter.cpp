/*
 * Decides which file entries a filter keeps and how a file's folder is written for display. An
 * entry has to pass source, name, size and type together; an "all" value or an empty search
 * switches its criterion off. getFilteredList applies this to a whole list without copying
 * entries.
 */
#include "ui/filemanager/file_list_filter.h"

#include "core/foundation/path_folder.h"

namespace qm {
namespace {

constexpr int64_t kSmallLimit = 524'288'000;     // 500 MiB
// One more than a signed 32-bit integer can hold, so sizes have to stay int64_t.
constexpr int64_t kMediumLimit = 2'147'483'648;  // 2 GiB

bool sourceMatches(FileSourceType source, FileManagerEntrySource entry) {
    switch (source) {
    case FileSourceType::all: return true;
    case FileSourceType::localNetwork: return entry == FileManagerEntrySource::localNetwork;
    case FileSourceType::cloudDisk: return entry == FileManagerEntrySource::cloudDisk;
    case FileSourceType::cloudAssistant: return entry == FileManagerEntrySource::cloudAssistant;
    }
    return false;
}

// The classes neither overlap nor leave a gap: 524,288,000 bytes are still small, one byte more is
// medium, and 2,147,483,649 bytes are large.
bool sizeMatches(FileSizeType size, int64_t bytes) {
    switch (size) {
    case FileSizeType::all: return true;
    case FileSizeType::small: return bytes <= kSmallLimit;
    case FileSizeType::medium: return bytes > kSmallLimit && bytes <= kMediumLimit;
    case FileSizeType::large: return bytes > kMediumLimit;
    }
    return false;
}

// Text files are documents: every kind shows under a tab of its own besides "all".
bool typeMatches(FileManagerTabType tab, FileType type) {
    switch (tab) {
    case FileManagerTabType::all: return true;
    case FileManagerTabType::images: return type == FileType::image;
    case FileManagerTabType::videos: return type == FileType::video;
    case FileManagerTabType::apks: return type == FileType::apk;
    case FileManagerTabType::documents: return type == FileType::pdf || type == FileType::text;
    case FileManagerTabType::others:
        // The complement of the tabs above. A type that gets its own tab must be excluded here
        // too, or it shows under both.
        return type != FileType::image && type != FileType::video && type != FileType::apk && type != FileType::pdf &&
               type != FileType::text;
    }
    return false;
}

}  // namespace

// The search text is used as it stands, so it must be trimmed beforehand: a stray space would have
// to occur in the name.
bool FileListFilter::matches(const FileManagerEntry& entry) const {
    return sourceMatches(source, entry.source) &&
           (search.isEmpty() || entry.name.contains(search, Qt::CaseInsensitive)) && sizeMatches(size, entry.size) &&
           typeMatches(type, entry.fileType);
}

// The pointers lead into entries: they hold only while that vector lives and is not changed, so
// don't pass a temporary and keep the result.
std::vector<const FileManagerEntry*> getFilteredList(const std::vector<FileManagerEntry>& entries,
                                                     const FileListFilter& filter) {
    std::vector<const FileManagerEntry*> kept;
    for (const FileManagerEntry& entry : entries) {
        if (filter.matches(entry)) kept.push_back(&entry);
    }
    return kept;
}

// With the home /home/al, the folder /home/al/docs becomes ~/docs and /home/al itself becomes ~.
// If neither variable is set, the folder is returned unchanged.
QString displayPathOf(const QString& path) {
    const QString folder = PathFolder::extractParentDir(path);
    QString home = qEnvironmentVariable("HOME");
    if (home.isEmpty()) home = qEnvironmentVariable("USERPROFILE");
    // Only a whole folder name counts: "/home/al" is not the start of "/home/alice".
    if (!home.isEmpty() && (folder == home || folder.startsWith(home + u'/'))) return u'~' + folder.mid(home.size());
    return folder;
}

}  // namespace qm
