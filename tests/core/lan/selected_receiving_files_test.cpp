/*
 * Checks how a SelectedReceivingFilesNotifier turns an offer into an ordered list of pairs of file
 * id and name. Two ways in are covered: setFiles() fills the list at once, while selectAll() puts
 * in a first batch and adds the rest from the event loop until filling() is false. Edits such as
 * unselect(), rename() and the bulk renamings act on that same list, also while it is still being
 * filled.
 */
#include "core/lan/selected_receiving_files_notifier.h"
#include "support/event_loop.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace qm {
namespace {

// Ids follow the position in `names`, so the first name gets id0; the tests address files by these
// ids after the names have changed.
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

// The prefix keeps the ids of two offers apart, f0 against n0, so that entries left over from one
// would show up in the other.
ReceivingFiles offerOf(int count, const QString& prefix = QStringLiteral("f")) {
    std::vector<ReceivingFiles::Entry> entries;
    for (int i = 0; i < count; ++i) {
        ReceivingFile file;
        file.file.id = prefix + QString::number(i);
        file.file.fileName = QStringLiteral("IMG_%1.jpg").arg(i);
        entries.emplace_back(file.file.id, file);
    }
    return ReceivingFiles(std::move(entries));
}

// Every file of `files` under its own name, in the offer's order.
FileSelection everyFile(const ReceivingFiles& files) {
    FileSelection selection;
    for (const auto& [id, file] : files) selection.emplace_back(id, file.file.fileName);
    return selection;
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
    // id0 was unselected above, so there is no entry to rename and the call reports an error
    // instead of adding one.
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
    // The names run down from n12.JPG to n1.JPG. Twelve files need two digits, hence P01 with
    // padding and P1 without; three files pad to one digit and stay P1.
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
        // Just as many names as the case lists are compared, so two of the twelve. A file without
        // an extension still gets the dot, as in P3.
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
    // Version 4 form in lower case: the third group begins with 4 and the fourth with 8, 9, a or
    // b. The match ends at the dot, so the extension is checked apart.
    static const QRegularExpression uuid(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}\\."));
    ASSERT_EQ(files.state().size(), 2u);
    EXPECT_EQ(files.state()[0].first, QStringLiteral("id0"));
    EXPECT_TRUE(uuid.match(files.state()[0].second).hasMatch());
    EXPECT_TRUE(files.state()[0].second.endsWith(QStringLiteral(".jpg")));
    EXPECT_TRUE(files.state()[1].second.endsWith(u'.'));
}

TEST(SelectedReceivingFiles, ALargeOfferIsSelectedWholeWhateverHappensWhileItFills) {
    const ReceivingFiles offer = offerOf(20000);
    const FileSelection all = everyFile(offer);
    FileSelection withoutFirst = all;
    withoutFirst.erase(withoutFirst.begin());
    FileSelection lastRenamed = all;
    // The last file, f19999, lies beyond the first batch, so its rename arrives before its entry
    // is in the state and has to survive the filling.
    lastRenamed.back().second = QStringLiteral("last.jpg");
    const ReceivingFiles next = offerOf(3, QStringLiteral("n"));
    const struct {
        const char* what;
        // Runs after the first batch with no turn of the event loop in between, so it meets a
        // partly filled state; whole() has to return the full 20000 there and then.
        std::function<void(SelectedReceivingFilesNotifier&)> whileFilling;
        FileSelection expected;
    } cases[] = {
        {"left alone", [](auto&) {}, all},
        {"read whole", [&](auto& files) { EXPECT_EQ(files.whole(), all); }, all},
        {"first file unselected", [](auto& files) { files.unselect(QStringLiteral("f0")); }, withoutFirst},
        {"last file renamed", [](auto& files) { EXPECT_TRUE(files.rename(QStringLiteral("f19999"), QStringLiteral("last.jpg")).ok()); }, lastRenamed},
        {"another offer selected", [&](auto& files) { files.selectAll(next); }, everyFile(next)},
        {"files set", [](auto& files) { files.setFiles({}); }, {}},
    };
    for (const auto& c : cases) {
        SelectedReceivingFilesNotifier files;
        int heard = 0;
        QObject context;
        files.watch(&context, [&](const FileSelection&) { ++heard; });
        files.selectAll(offer);
        // Accept can be offered at once; the rest follows batch by batch.
        EXPECT_EQ(files.state().size(), SelectedReceivingFilesNotifier::kFillBatch) << c.what;
        EXPECT_TRUE(files.filling()) << c.what;
        EXPECT_EQ(heard, 1) << c.what;
        c.whileFilling(files);
        ASSERT_TRUE(test::processEventsUntil([&] { return !files.filling(); })) << c.what;
        // The condition is never true, so the loop runs for its full time limit. A leftover batch
        // of the first offer would add f entries behind the three n entries, or refill the list
        // that was set empty.
        test::processEventsUntil([] { return false; }, 50);  // no turn of an earlier fill is left
        EXPECT_EQ(files.state(), c.expected) << c.what;
    }
}

}  // namespace
}  // namespace qm
