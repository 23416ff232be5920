// The conversation file menu: its entries per platform and file state, and what each does
// against the real timelines and database.
#include "ui/chat/unify_file_handler.h"

#include "chat_views_fixture.h"

#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

namespace qm::test {
namespace {

using namespace Qt::StringLiterals;

// The tests build UnifyMessage items over files that makeFile puts on disk, run a UnifyFileHandler
// over the fixture's services and check the outcome. Effects are read from what the fixture
// records (calls, toasts, pending.added, forwards) and from the real clipboard, file system and
// database rows. The records pile up within a test, so a test with several actions either compares
// the whole list so far or clears it first. Services are changed in place between steps, sometimes
// after the handler has been built.
QStringList labelsOf(const std::vector<MenuEntry>& entries) {
    QStringList labels;
    for (const MenuEntry& entry : entries) labels << entry.label;
    return labels;
}

class UnifyFileHandlerTest : public ChatViewsTest {};

TEST_F(UnifyFileHandlerTest, MenuEntriesFollowThePlatformAndTheFileOnDisk) {
    const QString jpg = makeFile(QStringLiteral("a.jpg"));
    const QString gif = makeFile(QStringLiteral("b.gif"));
    const UnifyMessage image(ChatUser{QStringLiteral("r1"), {}}, receivedFile(QStringLiteral("r1"), QStringLiteral("a.jpg"), FileType::image, jpg));
    const UnifyMessage gifImage(ChatUser{QStringLiteral("r2"), {}}, receivedFile(QStringLiteral("r2"), QStringLiteral("b.gif"), FileType::image, gif));
    // The path is set but no file was made for it, which is a different case from a message with
    // no path at all.
    const UnifyMessage gone(ChatUser{QStringLiteral("r3"), {}}, receivedFile(QStringLiteral("r3"), QStringLiteral("c.jpg"), FileType::image, folder() + QStringLiteral("/c.jpg")));
    const UnifyMessage text(kMe, ownText(QStringLiteral("t1"), QStringLiteral("hi"), 1));

    // Labels are compared with their order. On the desktop a missing file costs the menu just its
    // "Copy" entry; the path, forward, outbox and folder entries stay.
    const QStringList desktopFile{u"Copy"_s, u"Copy file path"_s, u"Forward to cloud drive"_s, u"Add to Outbox"_s, u"Open File Location"_s, u"Delete"_s};
    const QStringList desktopGone{u"Copy file path"_s, u"Forward to cloud drive"_s, u"Add to Outbox"_s, u"Open File Location"_s, u"Delete"_s};
    const QStringList anyText{u"Copy Full Text"_s, u"Forward to cloud drive"_s, u"Add to Outbox"_s, u"Delete"_s};
    // On mobile the entries do not depend on the file being there: the missing c.jpg gets this
    // same list. What matters is the type, since a gif loses "Save to Gallery".
    const QStringList mobileJpg{u"Copy file path"_s, u"Save to Gallery"_s, u"Share"_s, u"Forward to cloud drive"_s, u"Add to Outbox"_s, u"Delete"_s};
    const QStringList mobileGif{u"Copy file path"_s, u"Share"_s, u"Forward to cloud drive"_s, u"Add to Outbox"_s, u"Delete"_s};
    const struct Case {
        Platform platform;
        // Points at the messages above, so they have to outlive the table.
        const UnifyMessage* item;
        QStringList labels;
    } cases[] = {
        {Platform::Linux, &image, desktopFile},   {Platform::MacOs, &image, desktopFile},
        {Platform::Windows, &image, desktopFile}, {Platform::Linux, &gone, desktopGone},
        {Platform::MacOs, &gone, desktopGone},    {Platform::Windows, &gifImage, desktopFile},
        {Platform::Linux, &text, anyText},        {Platform::MacOs, &text, anyText},
        {Platform::Android, &image, mobileJpg},   {Platform::Ios, &image, mobileJpg},
        {Platform::Android, &gifImage, mobileGif}, {Platform::Ios, &gifImage, mobileGif},
        {Platform::Android, &gone, mobileJpg},    {Platform::Ios, &text, anyText},
        {Platform::Android, &text, anyText},
    };
    QWidget anchor;
    for (const Case& c : cases) {
        // Set before the handler is built, so the expected menu holds whether the platform is read
        // on construction or when the menu is made.
        services.platform = c.platform;
        const UnifyFileHandler handler(services, &anchor);
        EXPECT_EQ(labelsOf(handler.createMenuItems(*c.item)), c.labels)
            << static_cast<int>(c.platform) << " " << c.item->getFileName().toStdString();
    }
}

TEST_F(UnifyFileHandlerTest, CopyActionsPutTheFileOrTheTextOnTheClipboard) {
    const QString path = makeFile(QStringLiteral("a.txt"));
    const UnifyMessage file(kMe, sentFile(QStringLiteral("s1"), QStringLiteral("a.txt"), FileType::text, path));
    const UnifyMessage noPath(kMe, sentFile(QStringLiteral("s2"), QStringLiteral("mem.txt"), FileType::text, std::nullopt));
    const UnifyMessage text(kMe, ownText(QStringLiteral("t1"), QStringLiteral("hello"), 1));
    QWidget anchor;
    const UnifyFileHandler handler(services, &anchor);

    // "Copy": a file reference, not a text.
    handler.createMenuItems(file).front().action();
    // The clipboard keeps ownership of this object, and it is checked for null before it is used.
    const QMimeData* copied = QApplication::clipboard()->mimeData();
    ASSERT_NE(copied, nullptr);
    ASSERT_TRUE(copied->hasUrls());
    EXPECT_EQ(copied->urls(), QList<QUrl>{QUrl::fromLocalFile(path)});
    EXPECT_TRUE(copied->data(QStringLiteral("text/uri-list")).startsWith("file://"));

    // Unlike the "Copy" entry, handleCopy hands over plain text: the path of a file, or the
    // content of a text message.
    handler.handleCopy(file);
    handler.handleCopy(noPath);
    handler.handleCopy(text);
    // The message without a path copies an empty text, hence the bare "copyText ", and is still
    // reported as copied. Exactly three calls and three toasts also show that the "Copy" entry
    // above went through neither.
    EXPECT_EQ(calls, (QStringList{QStringLiteral("copyText ") + path, u"copyText "_s, u"copyText hello"_s}));
    EXPECT_EQ(toasts, (QStringList{u"Copied!"_s, u"Copied!"_s, u"Copied!"_s}));

    // The file went away after the menu was built.
    const auto entries = handler.createMenuItems(file);
    // The entries were made while the file existed, so the first one is still "Copy". Its action
    // has to look at the disk again when it runs.
    QFile::remove(path);
    toasts.clear();
    entries.front().action();
    EXPECT_EQ(toasts, QStringList{u"File missing"_s});
}

TEST_F(UnifyFileHandlerTest, PendingListAndFolderTakeOnlyExistingFiles) {
    const QString path = makeFile(QStringLiteral("b.bin"));
    const UnifyMessage file(kMe, sentFile(QStringLiteral("s1"), QStringLiteral("b.bin"), FileType::other, path));
    const UnifyMessage text(kMe, ownText(QStringLiteral("t1"), QStringLiteral("hello"), 1));
    QWidget anchor;
    const UnifyFileHandler handler(services, &anchor);

    handler.handleAddSendBox(file);
    // A text message has no file behind it, so it adds nothing and gives the one toast expected
    // below. The file added before it gives none.
    handler.handleAddSendBox(text);
    EXPECT_EQ(pending.added, QStringList{path});
    EXPECT_EQ(toasts, QStringList{u"File missing"_s});

    handler.handleOpenFolder(file);
    // The folder is passed without the file name, which travels as a separate value. This being
    // the sole recorded call, adding to the outbox made none.
    EXPECT_EQ(calls, QStringList{QStringLiteral("openFolder b.bin ") + QFileInfo(path).absolutePath()});
}

TEST_F(UnifyFileHandlerTest, ForwardingNeedsAnAccountAndADrive) {
    const QString path = makeFile(QStringLiteral("c.pdf"));
    const UnifyMessage file(ChatUser{QStringLiteral("r1"), {}}, receivedFile(QStringLiteral("r1"), QStringLiteral("c.pdf"), FileType::pdf, path));
    QWidget anchor;
    const UnifyFileHandler handler(services, &anchor);

    handler.handleDirectResend(file);  // signed out
    EXPECT_EQ(toasts, QStringList{u"Sign in to forward to a cloud drive"_s});
    EXPECT_EQ(calls, QStringList{u"login"_s});

    // The handler already exists at this point, so the step passes only if it sees the fixture's
    // live services and not a copy taken when it was built.
    services.isSignedIn = [] { return true; };
    handler.handleDirectResend(file);
    // The toast from the signed-out attempt is still in the list, so the newest one is checked.
    EXPECT_EQ(toasts.last(), QStringLiteral("You haven't set up a cloud drive"));
    EXPECT_TRUE(forwards.empty());

    services.firstDriveId = [] { return std::optional<QString>(QStringLiteral("drive-1")); };
    handler.handleDirectResend(file);
    ASSERT_EQ(forwards.size(), 1u);
    EXPECT_EQ(forwards[0].id, 0);
    EXPECT_EQ(forwards[0].fileName, QStringLiteral("c.pdf"));
    EXPECT_EQ(forwards[0].fileType, QStringLiteral("pdf"));
    EXPECT_EQ(forwards[0].fileSize, 5);
    EXPECT_EQ(forwards[0].webdavClientId, QStringLiteral("drive-1"));
    // The file is located by its local path alone; panPath stays unset.
    EXPECT_EQ(forwards[0].panPath, std::nullopt);
    EXPECT_EQ(forwards[0].localPath, path);
}

TEST_F(UnifyFileHandlerTest, DeleteConfirmsThenRemovesTheEntryItsRowAndOnRequestItsFile) {
    const QString kept = makeFile(QStringLiteral("kept.bin"));
    const QString sent = makeFile(QStringLiteral("sent.bin"));
    for (const auto& [id, path] : {std::pair{QStringLiteral("s1"), kept}, std::pair{QStringLiteral("s2"), sent}}) {
        ASSERT_TRUE(valueOf(await(sendHistory().addEntry(sentFile(id, QFileInfo(path).fileName(), FileType::other, path)))));
    }
    ASSERT_TRUE(await(messages().addEntry(ownText(QStringLiteral("t1"), QStringLiteral("hi"), 1))).ok());
    // Reads the table anew on each call, so the counts speak for the stored rows and not for the
    // timeline in memory.
    const auto rowCount = [this] { return valueOf(await(dao().getList())).size(); };
    ASSERT_EQ(rowCount(), 3u);
    QWidget anchor;
    const UnifyFileHandler handler(services, &anchor);
    // The id must still be in the timeline, since the index is used unchecked. The lambda returns
    // by value, so the message stays valid while its entry is being deleted.
    const auto entryOf = [this](const QString& id) {
        const PeerTimeline* timeline = provider().timelineOf(peerDevice());
        return timeline->at(*timeline->indexOf(id));
    };

    // Cancelled: nothing changes. The text has no local path, so no box is offered.
    handler.handleDelete(entryOf(QStringLiteral("t1")));
    EXPECT_EQ(calls, QStringList{u"ask Delete this conversation record? plain"_s});
    EXPECT_EQ(rowCount(), 3u);

    // Deleting ends through the event loop and the toast marks its end, so old toasts must be
    // cleared first or the wait would return at once. A failed ASSERT leaves only this lambda, not
    // the test.
    const auto removeAndWait = [&](const QString& id, DeleteResult answer) {
        calls.clear();
        toasts.clear();
        // Has to be in place before handleDelete, which asks the question.
        deleteAnswer = answer;
        handler.handleDelete(entryOf(id));
        ASSERT_TRUE(processEventsUntil([&] { return !toasts.isEmpty(); }, 30000));
    };
    removeAndWait(QStringLiteral("s1"), DeleteResult{true, false});
    EXPECT_EQ(calls, (QStringList{u"ask Delete this conversation record? offer"_s, u"refresh"_s}));
    EXPECT_EQ(toasts, QStringList{u"Deleted!"_s});
    EXPECT_TRUE(QFileInfo::exists(kept));

    removeAndWait(QStringLiteral("s2"), DeleteResult{true, true});
    EXPECT_FALSE(QFileInfo::exists(sent));  // a sent file goes too when asked
    // Three rows less s1 and s2 leaves the text t1, whose deletion was cancelled; the timeline has
    // to agree.
    EXPECT_EQ(rowCount(), 1u);
    EXPECT_EQ(provider().timelineOf(peerDevice())->size(), 1u);
}

}  // namespace
}  // namespace qm::test
