/*
 * Checks how names that come from outside are turned into paths. pathInFolder receives a folder, a
 * name and a kind that says how much of the name may be used, and returns a path or a refusal with
 * a reason. liesInFolder answers the reverse question for a finished path, after links and dot-dot
 * parts are resolved. The tests work on a real temporary folder with planted links, because some
 * answers depend on what is on the disk.
 */
#include "core/foundation/outside_name.h"
#include "support/hostile_names.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

namespace qm {
namespace {

using test::HostileName;

// The folder under test and the outside one are siblings, so "../out/target.txt" leads from one
// into the other. Both go away with the temporary directory, and the links planted in SetUp must
// exist before the cases that name them run.
class OutsideNameTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        test::plantLinks(folder(), outside());
    }
    QString folder() const { return dir_.filePath(QStringLiteral("in")); }
    QString outside() const { return dir_.filePath(QStringLiteral("out")); }

    QTemporaryDir dir_;
};

TEST_F(OutsideNameTest, EveryHostileNameGetsAPathInsideItsFolderOrARefusal) {
    // What each kind makes of a name: the path below the folder, or "" for a refusal.
    struct Expected {
        const char* single;
        const char* lastPart;
        const char* relativePath;
    };
    // The kinds differ most for names with separators. For "parent", lastPart drops the leading
    // folders and keeps escape.txt, while the other two refuse. For "backslash-parent", lastPart
    // cuts at the backslash too, but relativePath takes the whole name as one odd file name inside
    // the folder.
    const std::map<std::string, Expected> expected{
        {"dot-dot", {"", "", ""}},
        {"dot", {"", "", ""}},
        {"empty", {"", "", ""}},
        {"slash", {"", "", ""}},
        {"backslash", {"", "", "\\"}},  // an ordinary character in a name here
        {"parent", {"", "escape.txt", ""}},
        {"parent-inside", {"", "escape.txt", ""}},
        {"backslash-parent", {"", "escape.txt", "..\\..\\escape.txt"}},
        {"absolute", {"", "passwd", ""}},
        {"drive", {"", "", ""}},
        {"nul", {"", "", ""}},
        {"newline", {"", "", ""}},
        {"escape", {"", "", ""}},
        {"delete", {"", "", ""}},
        {"long", {"", "", ""}},
        {"deep", {"", "f.txt", ""}},
        {"through-link", {"", "escape.txt", ""}},
        {"file-link", {"", "", ""}},
        {"folder-link", {"", "", ""}},
    };
    const std::vector<HostileName> names = test::hostileNames();
    // Together with at(), which throws for an unknown label, this keeps the table and the list of
    // hostile names in step: a name added there needs a row here.
    ASSERT_EQ(names.size(), expected.size());
    for (const HostileName& hostile : names) {
        const Expected& want = expected.at(hostile.label);
        for (const auto& [kind, path] : {std::pair{OutsideName::single, want.single}, std::pair{OutsideName::lastPart, want.lastPart},
                                         std::pair{OutsideName::relativePath, want.relativePath}}) {
            const Result<QString> placed = pathInFolder(folder(), hostile.name, kind);
            const std::string where = hostile.label + " as kind " + std::to_string(static_cast<int>(kind));
            // An empty expectation stands for a refusal. The value or error streamed after an
            // assertion is evaluated only if that assertion fails, so the wrong side of the result
            // isn't touched otherwise.
            if (*path == '\0') {
                ASSERT_FALSE(placed.ok()) << where << ": " << placed.value().toStdString();
                EXPECT_TRUE(placed.error().message.startsWith(QStringLiteral("Refused name"))) << where;
                EXPECT_LT(placed.error().message.size(), 200) << where << ": the reason shows a cut name";
                // The hostile names include one with a newline, and its refusal must still fit on
                // a single log line.
                EXPECT_FALSE(placed.error().message.contains(u'\n')) << where;
            } else {
                ASSERT_TRUE(placed.ok()) << where << ": " << placed.error().message.toStdString();
                EXPECT_EQ(placed.value(), folder() + u'/' + QString::fromUtf8(path)) << where;
            }
        }
    }
}

TEST_F(OutsideNameTest, OrdinaryNamesKeepTheirFoldersOnlyWhereTheKindAllowsThem) {
    EXPECT_EQ(pathInFolder(folder(), QStringLiteral("report.pdf"), OutsideName::single).value(), folder() + QStringLiteral("/report.pdf"));
    // A single name with a slash is refused, not shortened. Shortening is what lastPart does on
    // the next line.
    EXPECT_FALSE(pathInFolder(folder(), QStringLiteral("album/a.png"), OutsideName::single).ok());
    EXPECT_EQ(pathInFolder(folder(), QStringLiteral("album/a.png"), OutsideName::lastPart).value(), folder() + QStringLiteral("/a.png"));
    EXPECT_EQ(pathInFolder(folder(), QStringLiteral("album/2024/a.png"), OutsideName::relativePath).value(),
              folder() + QStringLiteral("/album/2024/a.png"));
    // A trailing slash on the folder must not be doubled, and the root folder below, which is
    // nothing but a slash, needs the same care.
    EXPECT_EQ(pathInFolder(folder() + u'/', QStringLiteral("a.png"), OutsideName::single).value(), folder() + QStringLiteral("/a.png"));
    EXPECT_EQ(pathInFolder(QStringLiteral("/"), QStringLiteral("a.png"), OutsideName::single).value(), QStringLiteral("/a.png"));
    EXPECT_FALSE(pathInFolder(QString(), QStringLiteral("a.png"), OutsideName::single).ok()) << "no folder, no path";
    // The longest name a file system takes passes; one byte more does not.
    EXPECT_TRUE(pathInFolder(folder(), QString(255, u'n'), OutsideName::single).ok());
    EXPECT_FALSE(pathInFolder(folder(), QString(256, u'n'), OutsideName::single).ok());
    // The limit counts bytes, not characters: this character takes three bytes in UTF-8, so 128 of
    // them exceed 255.
    EXPECT_FALSE(pathInFolder(folder(), QString(128, QChar(0x4E2D)), OutsideName::single).ok()) << "384 bytes in UTF-8";
}

TEST_F(OutsideNameTest, AFileLiesInAFolderOnlyWhereItsResolvedFolderIs) {
    QFile inside(folder() + QStringLiteral("/sub/kept.txt"));
    // Opening for writing creates kept.txt, so the first two cases test a file that exists.
    ASSERT_TRUE(QDir().mkpath(folder() + QStringLiteral("/sub")) && inside.open(QIODevice::WriteOnly));
    // A missing file such as new.txt is judged by its folder. Comparing the text of the paths
    // would not do: "/../out", "link-out" and "-sibling" all begin with the folder's path, yet
    // lead elsewhere. file-link is refused although the link itself sits in the folder.
    const struct {
        QString path;
        bool inside;
    } cases[] = {
        {folder() + QStringLiteral("/sub/kept.txt"), true},
        {folder() + QStringLiteral("/sub/../sub/kept.txt"), true},
        {folder() + QStringLiteral("/new.txt"), true},
        {folder() + QStringLiteral("/../out/target.txt"), false},
        {outside() + QStringLiteral("/target.txt"), false},
        {folder() + QStringLiteral("/link-out/target.txt"), false},
        {folder() + QStringLiteral("/file-link"), false},
        {folder() + QStringLiteral("-sibling/x"), false},
        {QString(), false},
    };
    for (const auto& c : cases) EXPECT_EQ(liesInFolder(folder(), c.path), c.inside) << c.path.toStdString();
    // An empty folder path contains nothing, just as an empty file path lies nowhere.
    EXPECT_FALSE(liesInFolder(QString(), folder() + QStringLiteral("/sub/kept.txt")));
}

}  // namespace
}  // namespace qm
