#include "core/lan/selected_receiving_files_notifier.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace qm {
namespace {

std::vector<FileDto> offered(const QStringList& names) {
    std::vector<FileDto> files;
    for (qsizetype i = 0; i < names.size(); ++i) {
        FileDto file;
        file.id = QStringLiteral("id%1").arg(i);
        file.fileName = names[i];
        files.push_back(file);
    }
    return files;
}

QStringList namesOf(const FileSelection& selection) {
    QStringList names;
    for (const auto& [id, name] : selection) names << name;
    return names;
}

TEST(SelectedReceivingFiles, SelectUnselectRenameKeepOrder) {
    SelectedReceivingFilesNotifier files;
    const auto offer = offered({QStringLiteral("a.txt"), QStringLiteral("b.txt"), QStringLiteral("c.txt")});
    files.setFiles(offer);
    EXPECT_EQ(namesOf(files.state()), (QStringList{QStringLiteral("a.txt"), QStringLiteral("b.txt"), QStringLiteral("c.txt")}));
    files.unselect(QStringLiteral("id0"));
    files.unselect(QStringLiteral("nope"));  // nothing to remove
    ASSERT_TRUE(files.rename(QStringLiteral("id1"), QStringLiteral("renamed.txt")).ok());
    EXPECT_FALSE(files.rename(QStringLiteral("id0"), QStringLiteral("x")).ok());
    files.select(offer[0]);  // back, at the end
    EXPECT_EQ(namesOf(files.state()), (QStringList{QStringLiteral("renamed.txt"), QStringLiteral("c.txt"), QStringLiteral("a.txt")}));
    files.select(offer[1]);  // keeps its place, offered name again
    EXPECT_EQ(files.state().front(), (std::pair{QStringLiteral("id1"), QStringLiteral("b.txt")}));
    files.setFiles({});
    EXPECT_TRUE(files.state().empty());
}

TEST(SelectedReceivingFiles, CounterNames) {
    QStringList twelve;
    for (int i = 0; i < 12; ++i) twelve << QStringLiteral("n%1.JPG").arg(12 - i);
    const struct {
        QStringList names;
        bool padZero;
        bool sortFirst;
        QStringList expected;
    } cases[] = {
        {twelve, true, false, {QStringLiteral("P01.jpg"), QStringLiteral("P02.jpg")}},
        {twelve, false, false, {QStringLiteral("P1.jpg"), QStringLiteral("P2.jpg")}},
        {{QStringLiteral("b.png"), QStringLiteral("a.PDF"), QStringLiteral("noext")}, true, false,
         {QStringLiteral("P1.png"), QStringLiteral("P2.pdf"), QStringLiteral("P3.")}},
        {{QStringLiteral("b.png"), QStringLiteral("a.PDF"), QStringLiteral("c")}, false, true,
         {QStringLiteral("P1.pdf"), QStringLiteral("P2.png"), QStringLiteral("P3.")}},
    };
    for (const auto& c : cases) {
        SelectedReceivingFilesNotifier files;
        files.setFiles(offered(c.names));
        files.applyCounter(c.padZero, QStringLiteral("P"), c.sortFirst);
        EXPECT_EQ(namesOf(files.state()).mid(0, c.expected.size()), c.expected);
    }
    SelectedReceivingFilesNotifier sorted;
    sorted.setFiles(offered({QStringLiteral("b.png"), QStringLiteral("a.PDF")}));
    sorted.applyCounter(false, QStringLiteral("P"), true);
    EXPECT_EQ(sorted.state().front().first, QStringLiteral("id1"));  // the map takes the sorted order
}

TEST(SelectedReceivingFiles, RandomNamesKeepIdsOrderAndExtension) {
    SelectedReceivingFilesNotifier files;
    files.setFiles(offered({QStringLiteral("a.JPG"), QStringLiteral("b")}));
    files.applyRandom();
    static const QRegularExpression uuid(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}\\."));
    ASSERT_EQ(files.state().size(), 2u);
    EXPECT_EQ(files.state()[0].first, QStringLiteral("id0"));
    EXPECT_TRUE(uuid.match(files.state()[0].second).hasMatch());
    EXPECT_TRUE(files.state()[0].second.endsWith(QStringLiteral(".jpg")));
    EXPECT_TRUE(files.state()[1].second.endsWith(u'.'));
}

}  // namespace
}  // namespace qm
