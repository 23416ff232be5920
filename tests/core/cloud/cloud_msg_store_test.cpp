/*
 * Runs the fixture's message store through saving, paging, previews, received files, deletion and
 * sending. The tests await each call and then compare up to three places that must agree: the list
 * in memory, the rows in the database and the toasts shown. Since the backend client reaches
 * nothing, a result of -1 or a message left with status -1 marks the point where the store turned
 * from local data to the backend. Messages made by the fixture's helpers share one conversation
 * key unless they are sent in this device's name.
 */
#include "cloud_store_fixture.h"

#include "core/i18n/translations.h"

#include <QFile>

namespace qm::test {
namespace {

using CloudMsgStoreTest = CloudStoreTest;

TEST_F(CloudMsgStoreTest, ASavedMessageIsOneEntryAndOneRowWhateverItsStatusChanges) {
    // Both come from the same sender to the same receiver, so they share one key and one list.
    const CloudMsgData first = text(QStringLiteral("msg-01"), 1000);
    const CloudMsgData second = text(QStringLiteral("msg-02"), 2000);
    const QString key = first.chatSearchKey;
    ASSERT_TRUE(await(store_->saveMsg(7, first, true, 0)).ok());
    ASSERT_TRUE(await(store_->saveMsg(7, second, false, 1)).ok());
    EXPECT_EQ(ids(key), (QStringList{QStringLiteral("msg-01"), QStringLiteral("msg-02")})) << "not at the head: last";

    // Saving with false appended msg-02 above, but an id already listed goes to the head whatever
    // the flag says. First msg-01 moves up, then msg-02, which gives msg-02, msg-01.
    ASSERT_TRUE(await(store_->saveMsg(7, first, false, 1)).ok());
    ASSERT_TRUE(await(store_->saveMsg(7, second, false, -1)).ok());
    EXPECT_EQ(ids(key), (QStringList{QStringLiteral("msg-02"), QStringLiteral("msg-01")})) << "a known message moves to the head";
    EXPECT_EQ(store_->getMsg(key, QStringLiteral("msg-01"))->status, 1);
    EXPECT_EQ(store_->getMsg(key, QStringLiteral("msg-02"))->status, -1);

    // Four saves of two ids must leave two rows: a repeated id updates its row and its status
    // instead of adding another.
    const std::vector<LocalMsgDataTbData> rows = valueOf(await(LocalMsgDao(database()).getList(key, 0, 7)));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].msgId, QStringLiteral("msg-02"));
    EXPECT_EQ(rows[0].status, -1);
    EXPECT_EQ(rows[1].status, 1);
    EXPECT_TRUE(await(store_->pureExistMsg(QStringLiteral("msg-01"))));
    EXPECT_FALSE(await(store_->pureExistMsg(QStringLiteral("msg-03"))));
}

TEST_F(CloudMsgStoreTest, PagesComeFromTheLocalTableUntilItIsExhaustedThenFromTheBackend) {
    // The key depends on sender and receiver alone, so a throwaway message yields the key of all
    // 13 saved below.
    const QString key = text(QStringLiteral("msg-xx"), 0).chatSearchKey;
    for (int i = 0; i < 13; ++i) ASSERT_TRUE(await(store_->saveMsg(7, text(QStringLiteral("msg-%1").arg(i, 2, 10, QLatin1Char('0')), 1000 + i), true, 1)).ok());
    // This empties the list in memory but leaves the rows, so the pages that follow have to be
    // read from the table.
    store_->clear();

    // A page is ten rows, newest first: msg-12 down to msg-03. That leaves msg-02, msg-01 and
    // msg-00 for the next one.
    EXPECT_EQ(await(store_->loadLocalMsgList(key, true, 7)), 10);
    EXPECT_EQ(ids(key).front(), QStringLiteral("msg-12"));
    EXPECT_EQ(ids(key).back(), QStringLiteral("msg-03"));

    // Code 0 shows that the three remaining rows were enough; a request to the backend would have
    // given -1.
    const Resp more = await(store_->loadMoreCloudMsgList(key));
    EXPECT_EQ(more.code, 0);
    EXPECT_EQ(more.msg, QStringLiteral("Loaded 3 stored messages"));
    EXPECT_EQ(ids(key).size(), 13);
    EXPECT_EQ(ids(key).back(), QStringLiteral("msg-00"));

    // Nothing older is stored here: only now the backend is asked, which this client cannot reach.
    EXPECT_EQ(await(store_->loadMoreCloudMsgList(key)).code, -1);
    // The call fails, yet the list shrinks from 13 to the newest local page of 10, so the local
    // part is done whatever the backend answers.
    EXPECT_EQ(await(store_->refreshCloudMsgList(key)).code, -1) << "a refresh always asks the backend";
    EXPECT_EQ(ids(key).size(), 10) << "a refresh starts again from the newest page";

    // Signed out, a refresh is answered with code 0 and a text to show, not with an error code.
    user_.signedIn = false;
    const Resp signedOut = await(store_->refreshCloudMsgList(key));
    EXPECT_EQ(signedOut.code, 0);
    EXPECT_EQ(signedOut.msg, QStringLiteral("Please sign in first"));
    EXPECT_EQ(await(store_->loadLocalMsgList(key, true, 8)), 0) << "another user's rows are not read";
}

TEST_F(CloudMsgStoreTest, ADatabaseThatCannotOpenGivesAnEmptyPage) {
    // The database folder is a file: opening fails for every piece of work.
    QFile blocker(homePath() + QStringLiteral("/not-a-folder"));
    // Opening for writing creates the file. It has to exist, or nothing would stand in the way of
    // a folder at that path.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    AppDatabase broken(AppDatabase::Options{.folder = blocker.fileName()});
    // This store borrows the fixture's file store, which works over the good database, so the
    // failure can come only from the broken one.
    CloudMsgStore store(broken, *api_, *files_, CloudMsgStoreServices{});
    // The capture has to be in place before the load: the caller just gets 0, the same as for an
    // empty table, and the log line is what tells the two apart.
    LogCapture logs;
    EXPECT_EQ(await(store.loadLocalMsgList(QStringLiteral("all"), true, 7)), 0);
    EXPECT_TRUE(store.getMsgList(QStringLiteral("all")).empty());
    const std::vector<LogRecord> lines = logs.records(QStringLiteral("ImMsgProvider"));
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const LogRecord& r) { return r.message == QStringLiteral("getList error"); }));
}

TEST_F(CloudMsgStoreTest, ThePreviewOfAConversationIsItsNewestMessage) {
    MsgFileData sent = file(QStringLiteral("file-1"), 1);
    sent.isUpload = true;
    MsgFileData received = file(QStringLiteral("file-2"), 1);
    received.isUpload = false;
    // Its isUpload stays as the helper leaves it, unset. The preview counts such files as uploads,
    // as files-c shows.
    const MsgFileData unknown = file(QStringLiteral("file-3"), 1);
    // A preview holds at most 50 UTF-16 units. The first text fills them exactly with 49 + 1. In
    // the second the emoji takes two units, 51 in all, and a cut at 50 would split the pair, so
    // the preview ends after the 49th letter.
    const QString fifty = QString(49, u'a') + QStringLiteral("b");
    const QString emoji = QString(49, u'a') + QStringLiteral("\U0001F600");
    struct Case {
        CloudMsgData newest;
        QString preview;
    };
    // Each line break character turns into a space of its own, so "\r\n" leaves two spaces in the
    // first case.
    const std::vector<Case> cases{
        {text(QStringLiteral("text-1"), 1, QStringLiteral("line\r\nnext\nend")), QStringLiteral("line  next end")},
        {text(QStringLiteral("text-2"), 1, fifty + QStringLiteral("cut")), fifty},
        {text(QStringLiteral("text-3"), 1, emoji), QString(49, u'a')},
        {files(QStringLiteral("files-a"), {received, received, received}), t().general.downloadFiles(3)},
        {files(QStringLiteral("files-b"), {sent}), t().general.uploadFiles(1)},
        {files(QStringLiteral("files-c"), {unknown, unknown}), t().general.uploadFiles(2)},
        {files(QStringLiteral("files-d"), {}), QString()},
        {[] {
             // A file message whose body cannot be parsed previews as an empty string, just like
             // one with an empty file list.
             CloudMsgData broken = text(QStringLiteral("files-e"), 1, QStringLiteral("not json"));
             broken.msgType = 1;
             return broken;
         }(),
         QString()},
    };
    for (const Case& c : cases) {
        // The cases share one conversation, so the list is emptied to keep an earlier message from
        // supplying the preview.
        store_->clear();
        ASSERT_TRUE(await(store_->saveMsg(7, c.newest, true, 1)).ok());
        EXPECT_EQ(store_->getFirstMsgInfo(c.newest.chatSearchKey), c.preview) << c.newest.msgId.toStdString();
    }
    // A conversation without messages gives no value at all, which callers can tell from the empty
    // preview of a message with nothing to show.
    EXPECT_EQ(store_->getFirstMsgInfo(QStringLiteral("nobody")), std::nullopt);
}

TEST_F(CloudMsgStoreTest, APulledFileMessageStoresARowPerFileUnlessThisDeviceSentIt) {
    // Only the last part of a name may survive: "../../etc/passwd" becomes "passwd", and the
    // backslashes of the third name count as separators too. Nothing usable is left of "..", so
    // the file's id takes its place.
    const CloudMsgData fromPeer = files(QStringLiteral("files-m"), {file(QStringLiteral("file-1"), 5, QStringLiteral("../../etc/passwd")),
                                                               file(QStringLiteral("file-2"), 0, QStringLiteral("..")),
                                                               file(QStringLiteral("file-3"), 2, QStringLiteral("c:\\x\\report.pdf"))});
    ASSERT_TRUE(await(store_->handleReceiveMsg(fromPeer, false, true, 7)).ok());
    const LocalMsgDataTbCompanion* stored = store_->getMsg(fromPeer.chatSearchKey, QStringLiteral("files-m"));
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->status, 1);
    // The body is parsed again because the local path and the direction are written into the
    // stored message itself, not only into the file rows.
    const FileMsgReqBody kept = FileMsgReqBody::fromJson(OrderedJson::parse(stored->msgData->toStdString())).value();
    ASSERT_EQ(kept.files.size(), 3u);
    // Each name is reduced to a name in the save folder; a pull without automatic download waits.
    const QStringList expected{saveDir() + QStringLiteral("/passwd"), saveDir() + QStringLiteral("/file-2"),
                               saveDir() + QStringLiteral("/report.pdf")};
    for (std::size_t i = 0; i < kept.files.size(); ++i) {
        EXPECT_EQ(kept.files[i].fileLocalPath, expected[static_cast<qsizetype>(i)]);
        EXPECT_EQ(kept.files[i].isUpload, false);
        const LocalFileMsgTbCompanion* row = files_->getFileMsg(kept.files[i].fileId);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->fileHandleState, std::optional<qint64>(filestate::kManualDownload)) << "even the empty file";
        EXPECT_EQ(row->fileHandleMsg, t().general.pleaseManualDownload());
    }
    EXPECT_EQ(valueOf(await(LocalFileMsgDao(database()).getList(QStringLiteral("files-m")))).size(), 3u);

    // The sender is this device's own id. The pull succeeds but leaves neither a message row nor a
    // file row.
    const CloudMsgData own = files(QStringLiteral("own-files"), {file(QStringLiteral("file-9"), 5)}, kMe);
    ASSERT_TRUE(await(store_->handleReceiveMsg(own, true, true, 7)).ok());
    EXPECT_FALSE(await(store_->pureExistMsg(QStringLiteral("own-files"))));
    EXPECT_EQ(files_->getFileMsg(QStringLiteral("file-9")), nullptr);

    // A text that happens to look like Base64 is kept as typed.
    const CloudMsgData typed = text(QStringLiteral("text-t"), 5, QStringLiteral("aGVsbG8="));
    ASSERT_TRUE(await(store_->handleReceiveMsg(typed, true, true, 7)).ok());
    EXPECT_EQ(store_->getMsg(typed.chatSearchKey, QStringLiteral("text-t"))->msgData, QStringLiteral("aGVsbG8="));

    // A lone brace is not valid JSON. The error must come before anything is written, so no row
    // may remain.
    CloudMsgData broken = text(QStringLiteral("bad-files"), 5, QStringLiteral("{"));
    broken.msgType = 1;
    EXPECT_FALSE(await(store_->handleReceiveMsg(broken, true, true, 7)).ok());
    EXPECT_FALSE(await(store_->pureExistMsg(QStringLiteral("bad-files"))));
}

TEST_F(CloudMsgStoreTest, ALocalDeleteRemovesTheMessageAndItsFileRowsButNotTheFiles) {
    const CloudMsgData message = files(QStringLiteral("files-m"), {file(QStringLiteral("file-1"), 5), file(QStringLiteral("file-2"), 5)});
    ASSERT_TRUE(await(store_->handleReceiveMsg(message, false, true, 7)).ok());
    QFile kept(saveDir() + QStringLiteral("/kept.txt"));
    // The fixture only names the save folder, so it has to be created before a file can be opened
    // in it.
    ASSERT_TRUE(QDir().mkpath(saveDir()) && kept.open(QIODevice::WriteOnly));
    kept.close();

    // False as the first argument keeps the deletion local; true, further down, asks the backend
    // first.
    EXPECT_TRUE(await(store_->deleteMsg(false, QStringLiteral("files-m"))));
    EXPECT_EQ(toasts_, QStringList{QStringLiteral("Deleted!")});
    EXPECT_TRUE(store_->getMsgList(message.chatSearchKey).empty());
    EXPECT_FALSE(await(store_->pureExistMsg(QStringLiteral("files-m"))));
    EXPECT_TRUE(valueOf(await(LocalFileMsgDao(database()).getList(QStringLiteral("files-m")))).empty());
    EXPECT_TRUE(kept.exists());

    // The backend cannot be reached: a remote delete keeps the local rows.
    ASSERT_TRUE(await(store_->saveMsg(7, text(QStringLiteral("text-t"), 1), true, 1)).ok());
    // Toasts pile up over a test. Without this the count below would include "Deleted!" as well.
    toasts_.clear();
    EXPECT_FALSE(await(store_->deleteMsg(true, QStringLiteral("text-t"))));
    ASSERT_EQ(toasts_.size(), 1);
    EXPECT_TRUE(toasts_.front().startsWith(QStringLiteral("Delete failed: ")));
    EXPECT_TRUE(await(store_->pureExistMsg(QStringLiteral("text-t"))));
}

TEST_F(CloudMsgStoreTest, ATextLongerThanTenKilobytesIsRefusedBeforeAnythingIsStored) {
    const QString key = generateConversationKey(kMe, kPeer);
    // The limit counts UTF-8 bytes, not characters. The first text is one byte over 10,240; the
    // second has just 3,414 characters, but at three bytes each they make 10,242.
    for (const QString& tooLong : {QString(10241, u'a'), QString(3414, QChar(0x4E2D))}) {
        toasts_.clear();
        EXPECT_FALSE(await(store_->sendTxtMessage(kPeer, kMe, tooLong)).ok());
        EXPECT_EQ(toasts_, QStringList{QStringLiteral("Your message is too long: at most 10 KB of text is supported")});
        EXPECT_TRUE(store_->getMsgList(key).empty());
    }
    // Exactly 10,240 bytes go; the unreachable relay leaves the message failed.
    toasts_.clear();
    EXPECT_FALSE(await(store_->sendTxtMessage(kPeer, kMe, QString(10240, u'a'))).ok());
    EXPECT_TRUE(toasts_.isEmpty());
    // The message is listed although the send failed, so the text is not lost and its status can
    // show the failure.
    ASSERT_EQ(store_->getMsgList(key).size(), 1u);
    EXPECT_EQ(store_->getMsgList(key).front().status, -1);
    EXPECT_EQ(store_->getMsgList(key).front().msgData, QString(10240, u'a')) << "kept plain, sent as Base64";
}

TEST_F(CloudMsgStoreTest, ATextThatCannotGoForWantOfABackendSaysSo) {
    // The store asks through a callback at the time of sending, so the change takes effect
    // although the store is already built.
    backendConfigured_ = false;
    toasts_.clear();
    EXPECT_FALSE(await(store_->sendTxtMessage(kPeer, kMe, QStringLiteral("hello"))).ok());
    EXPECT_EQ(toasts_, QStringList{t().cloudMessages.noBackend()});
    ASSERT_EQ(store_->getMsgList(generateConversationKey(kMe, kPeer)).size(), 1u);
    EXPECT_EQ(store_->getMsgList(generateConversationKey(kMe, kPeer)).front().status, -1);
}

}  // namespace
}  // namespace qm::test
