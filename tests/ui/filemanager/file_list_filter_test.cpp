// The file manager's filters: source, name search, size classes and type tabs, and the folder
// shown under each row.
#include "ui/filemanager/file_list_filter.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

// The path is the name under /f/, a folder that need not exist, because the filters look at fields
// of the entry and not at the disk. The two empty braces leave the time and the last field at
// their defaults.
FileManagerEntry entry(const char* name, FileType type, int64_t size, FileManagerEntrySource source) {
    return {QString::fromUtf8(name), QStringLiteral("/f/") + QString::fromUtf8(name), type, size, {}, source, {}};
}

// The pointers lead to entries held elsewhere, so the filtered vector has to outlive this call.
// The names come out in the order given, which lets a caller check order as well as membership.
QStringList namesOf(const std::vector<const FileManagerEntry*>& entries) {
    QStringList names;
    for (const FileManagerEntry* e : entries) names << e->name;
    return names;
}

// Each type appears once and each source twice, so every selector picks a known subset. The sizes
// stand on both sides of the class limits: 500 * 1024 * 1024 = 524'288'000 is the last small size
// and one byte more the first medium one; 2 * 1024 * 1024 * 1024 = 2'147'483'648 is the last
// medium size and one byte more the first large one.
const std::vector<FileManagerEntry> kEntries = {
    entry("Photo.PNG", FileType::image, 100, FileManagerEntrySource::localNetwork),
    entry("clip.mp4", FileType::video, 524'288'000, FileManagerEntrySource::cloudDisk),
    entry("app.apk", FileType::apk, 524'288'001, FileManagerEntrySource::cloudAssistant),
    entry("paper.pdf", FileType::pdf, 2'147'483'648, FileManagerEntrySource::localNetwork),
    entry("notes.txt", FileType::text, 2'147'483'649, FileManagerEntrySource::cloudDisk),
    entry("archive.zip", FileType::other, 1, FileManagerEntrySource::cloudAssistant),
};

// The defaults restrict nothing, so a case spells out just the selectors it is about.
FileListFilter only(FileSourceType source, const char* search = "", FileSizeType size = FileSizeType::all,
                    FileManagerTabType type = FileManagerTabType::all) {
    return {source, QString::fromUtf8(search), size, type};
}
FileListFilter sized(FileSizeType size) { return only(FileSourceType::all, "", size); }
FileListFilter typed(FileManagerTabType type) { return only(FileSourceType::all, "", FileSizeType::all, type); }
FileListFilter searched(const char* search) { return only(FileSourceType::all, search); }

// A few cases need a second look. A filter made from {} must keep all six entries, and "p" is
// missing from notes.txt alone, as archive.zip has it in its ending. In the combined case the
// source leaves Photo.PNG and paper.pdf, and the "a" drops Photo.PNG.
TEST(FileListFilter, EachSelectorKeepsItsEntriesInOrder) {
    const struct Case {
        const char* what;
        FileListFilter filter;
        std::vector<const char*> expected;
    } cases[] = {
        {"nothing chosen", {}, {"Photo.PNG", "clip.mp4", "app.apk", "paper.pdf", "notes.txt", "archive.zip"}},
        {"LAN", only(FileSourceType::localNetwork), {"Photo.PNG", "paper.pdf"}},
        {"drives", only(FileSourceType::cloudDisk), {"clip.mp4", "notes.txt"}},
        {"file helper", only(FileSourceType::cloudAssistant), {"app.apk", "archive.zip"}},
        {"search ignores case", searched("PHOTO"), {"Photo.PNG"}},
        {"search anywhere in the name", searched("p"),
         {"Photo.PNG", "clip.mp4", "app.apk", "paper.pdf", "archive.zip"}},
        {"small up to 500 MiB inclusive", sized(FileSizeType::small), {"Photo.PNG", "clip.mp4", "archive.zip"}},
        {"medium up to 2 GiB inclusive", sized(FileSizeType::medium), {"app.apk", "paper.pdf"}},
        {"large above 2 GiB", sized(FileSizeType::large), {"notes.txt"}},
        {"images", typed(FileManagerTabType::images), {"Photo.PNG"}},
        {"videos", typed(FileManagerTabType::videos), {"clip.mp4"}},
        {"apks", typed(FileManagerTabType::apks), {"app.apk"}},
        {"documents are PDFs and texts", typed(FileManagerTabType::documents), {"paper.pdf", "notes.txt"}},
        {"others leave texts out", typed(FileManagerTabType::others), {"archive.zip"}},
        {"all together", only(FileSourceType::localNetwork, "a", FileSizeType::medium,
                               FileManagerTabType::documents), {"paper.pdf"}},
    };
    for (const Case& c : cases) {
        QStringList expected;
        for (const char* name : c.expected) expected << QString::fromUtf8(name);
        EXPECT_EQ(namesOf(getFilteredList(kEntries, c.filter)), expected) << c.what;
    }
}

TEST(FileListFilter, FolderUnderHomeIsShownWithATilde) {
    // HOME belongs to the whole process, so it is put back at the end. The checks are EXPECT and
    // not ASSERT, so a failed one still reaches that restore.
    const QByteArray saved = qgetenv("HOME");
    qputenv("HOME", "/home/al");
    EXPECT_EQ(displayPathOf(QStringLiteral("/home/al/Downloads/a.txt")), QStringLiteral("~/Downloads"));
    EXPECT_EQ(displayPathOf(QStringLiteral("/home/al/a.txt")), QStringLiteral("~"));
    // /home/alice begins with the letters of /home/al but is another folder: the match has to end
    // at a path separator.
    EXPECT_EQ(displayPathOf(QStringLiteral("/home/alice/a.txt")), QStringLiteral("/home/alice"));
    EXPECT_EQ(displayPathOf(QStringLiteral("/srv/data/a.txt")), QStringLiteral("/srv/data"));
    qputenv("HOME", saved);
}

}  // namespace
}  // namespace qm
