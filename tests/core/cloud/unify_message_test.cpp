/*
 * Checks what a conversation entry reports about itself, whether it wraps a direct message, a sent
 * file or a received file. Three helpers build such entries with fixed devices and a fixed time,
 * and the tests ask them for kind, description, copied content and presence on disk. Two tests
 * also take an entry through getData() and fromData(), where the author and the user's own id are
 * passed in beside the data.
 */
#include "core/cloud/unify_message.h"

#include "core/i18n/file_type_names.h"
#include "core/i18n/locale_settings.h"
#include "core/i18n/translations.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qm {
namespace {

// Fixed, so results do not depend on the clock. The 7 milliseconds would be lost by a stored form
// that kept whole seconds.
const QDateTime kTime(QDate(2026, 2, 3), QTime(4, 5, 6, 7));

// The author's id is the entry's own id, "r-" and the name, and not the sending device. It
// therefore differs from "sp_me", which the tests below pass as the user's own id.
UnifyMessage received(const QString& name, FileType type, std::optional<QString> path = std::nullopt) {
    ReceiveHistoryEntry entry;
    entry.id = QStringLiteral("r-") + name;
    entry.fileName = name;
    entry.fileType = type;
    entry.path = std::move(path);
    entry.fileSize = 42;
    entry.senderAlias = QStringLiteral("Peer");
    entry.senderDeviceId = QStringLiteral("sp_peer");
    entry.timestamp = kTime;
    return UnifyMessage(ChatUser{entry.id, std::nullopt}, entry);
}

// The author is "sp_me", the same id that is later handed to fromData() as the user's own. The
// outcome is left at its default, which the tests below read as sent.
UnifyMessage sent(const QString& name, FileType type, std::optional<QString> path = std::nullopt) {
    SendHistoryEntry entry;
    entry.id = QStringLiteral("s-") + name;
    entry.fileName = name;
    entry.fileType = type;
    entry.path = std::move(path);
    entry.fileSize = 7;
    entry.receiverAlias = QStringLiteral("Peer");
    entry.receiverDeviceId = QStringLiteral("sp_peer");
    entry.timestamp = kTime;
    return UnifyMessage(ChatUser{QStringLiteral("sp_me"), QStringLiteral("Me")}, entry);
}

UnifyMessage text(const QString& data) {
    DirectMessageEntry entry{QStringLiteral("t-1"), DirectMessageEntry::text, data, QStringLiteral("Me"),
                             QStringLiteral("sp_me"), QStringLiteral("Peer"), QStringLiteral("sp_peer"),
                             DirectMessageEntry::delivered, kTime, false};
    return UnifyMessage(ChatUser{QStringLiteral("sp_me"), QStringLiteral("Me")}, entry);
}

TEST(UnifyMessage, KindsOfFiles) {
    // The less obvious rows: a gif is typed as an image but does not count as one, "app.apk.1" is
    // typed as other but still counts as an apk, and the extension runs from the last dot with its
    // case kept. A direct message that reads "a.png" has neither kind nor extension.
    const struct {
        UnifyMessage message;
        bool image, video, apk;
        const char* extension;
    } cases[] = {
        {received(QStringLiteral("a.JPG"), FileType::image), true, false, false, ".JPG"},
        {received(QStringLiteral("a.png"), FileType::image), true, false, false, ".png"},
        {received(QStringLiteral("a.gif"), FileType::image), false, false, false, ".gif"},
        {sent(QStringLiteral("clip.mp4"), FileType::video), false, true, false, ".mp4"},
        {received(QStringLiteral("app.apk.1"), FileType::other), false, false, true, ".1"},
        {received(QStringLiteral("app.apk"), FileType::apk), false, false, true, ".apk"},
        {received(QStringLiteral("README"), FileType::text), false, false, false, nullptr},
        {text(QStringLiteral("a.png")), false, false, false, nullptr},
    };
    for (const auto& c : cases) {
        const std::string name = c.message.getId().toStdString();
        EXPECT_EQ(c.message.isImage(), c.image) << name;
        EXPECT_EQ(c.message.isVideo(), c.video) << name;
        EXPECT_EQ(c.message.isMedia(), c.image || c.video) << name;
        EXPECT_EQ(c.message.isTargetFileType(FileType::apk), c.apk) << name;
        // A null extension in the table means that none is expected, which is not the same as an
        // empty string.
        EXPECT_EQ(c.message.getFileExtension(),
                  c.extension ? std::optional<QString>(QString::fromLatin1(c.extension)) : std::nullopt)
            << name;
    }
}

TEST(UnifyMessage, DescriptionsAndCopiedContent) {
    const QString longText = QStringLiteral("0123456789\n0123456789\n0123456789\n0123456789\n0123456789\n0123456789");
    // The text is six runs of ten digits joined by line breaks. Its first 50 characters are four
    // runs with their breaks (44) and six more digits; without the 4 breaks, the 46 digits
    // expected here remain.
    EXPECT_EQ(text(longText).msgDescription(), QStringLiteral("0123456789012345678901234567890123456789012345"));
    EXPECT_EQ(text(longText).getCopyContent(), longText);
    EXPECT_EQ(text(longText).getFileType(), FileType::direct);
    EXPECT_EQ(text(longText).getFileSize(), 0);
    EXPECT_FALSE(text(longText).isFileExist());
    EXPECT_EQ(received(QStringLiteral("a.pdf"), FileType::pdf).msgDescription(),
              t().general.receivedMessage(fileTypeName(FileType::pdf)));
    EXPECT_EQ(sent(QStringLiteral("a.pdf"), FileType::pdf).msgDescription(),
              t().general.sentMessage(fileTypeName(FileType::pdf)));
    // What is copied from a file entry is its path, and without a path that is an empty string.
    EXPECT_EQ(received(QStringLiteral("a.pdf"), FileType::pdf).getCopyContent(), QString());
    EXPECT_EQ(sent(QStringLiteral("a.pdf"), FileType::pdf, QStringLiteral("/x/a.pdf")).getCopyContent(),
              QStringLiteral("/x/a.pdf"));
}

TEST(UnifyMessage, ASentOrReceivedTextFileReadsAsAFile) {
    // The expected strings are written out in English, so the locale must be set first. Tests that
    // compare with t() do not need this.
    LocaleSettings::instance().setLocale(AppLocale::en);
    EXPECT_EQ(sent(QStringLiteral("one.txt"), FileType::text).msgDescription(), QStringLiteral("[Sent] Text file"));
    EXPECT_EQ(received(QStringLiteral("one.txt"), FileType::text, std::nullopt).msgDescription(),
              QStringLiteral("[Received] Text file"));
    EXPECT_EQ(text(QStringLiteral("Text")).msgDescription(), QStringLiteral("Text"));
}

TEST(UnifyMessage, AFileThatWasNotSentSaysHowItEnded) {
    struct Case {
        SendOutcome outcome;
        QString description;
    };
    const QString type = fileTypeName(FileType::pdf);
    const Case cases[] = {
        {SendOutcome::sent, t().general.sentMessage(type)},
        {SendOutcome::cancelled, t().sendHistory.cancelledMessage(type)},
        {SendOutcome::failed, t().sendHistory.failedMessage(type)},
        {SendOutcome::skipped, t().sendHistory.skippedMessage(type)},
    };
    const ChatUser me{QStringLiteral("sp_me"), QStringLiteral("Me")};
    for (const Case& c : cases) {
        // Works on a copy of the wrapped entry, since the outcome has to be set before a new
        // message is built around it.
        SendHistoryEntry entry = *sent(QStringLiteral("a.pdf"), FileType::pdf).sendHistory();
        entry.outcome = c.outcome;
        const UnifyMessage message(me, entry);
        EXPECT_EQ(message.msgDescription(), c.description);
        // The label is empty for a sent file and has text for the other three outcomes.
        EXPECT_EQ(sendOutcomeLabel(c.outcome).isEmpty(), c.outcome == SendOutcome::sent);
        // The conversation's stored form keeps the outcome.
        EXPECT_EQ(UnifyMessage::fromData(me, message.getData(), me.id)->sendHistory()->outcome, c.outcome);
    }
    // Entries stored before outcomes were kept have no "outcome": they were sent.
    OrderedJson older = sent(QStringLiteral("a.pdf"), FileType::pdf).getData();
    EXPECT_EQ(UnifyMessage::fromData(me, older, me.id)->sendHistory()->outcome, SendOutcome::sent);
    // An outcome that is present but unknown makes reading fail; it does not fall back to sent as
    // a missing one does.
    older["outcome"] = "lost";
    EXPECT_FALSE(UnifyMessage::fromData(me, older, me.id).ok());
}

TEST(UnifyMessage, FilesOnDiskAreFoundAndDeleted) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.txt"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // The entry claims 42 bytes while the file is empty, so presence does not depend on the
    // recorded size.
    const UnifyMessage message = received(QStringLiteral("a.txt"), FileType::text, path);
    EXPECT_TRUE(message.isFileExist());
    deleteUnifyMessageFile(message);
    EXPECT_FALSE(QFile::exists(path));
    // The same message object now answers differently, so the disk is asked on each call and the
    // answer is not remembered.
    EXPECT_FALSE(message.isFileExist());
    deleteUnifyMessageFile(message);  // gone already: nothing happens
    EXPECT_FALSE(received(QStringLiteral("b.txt"), FileType::text, dir.path()).isFileExist());  // a folder
}

TEST(UnifyMessage, DataCarriesTheKindAndReadsBack) {
    const ChatUser me{QStringLiteral("sp_me"), QStringLiteral("Me")};
    const ChatUser peer{QStringLiteral("r-a.png"), std::nullopt};
    const UnifyMessage entries[] = {text(QStringLiteral("hi")), sent(QStringLiteral("a.png"), FileType::image),
                                    received(QStringLiteral("a.png"), FileType::image, QStringLiteral("/d/a.png"))};
    // Matched to entries by index, so both lists must keep the same order.
    const char* kinds[] = {"directMessage", "sendHistory", "parcelnetReceiveHistory"};
    for (std::size_t i = 0; i < std::size(entries); ++i) {
        const OrderedJson data = entries[i].getData();
        EXPECT_EQ(data.at("_messageType"), kinds[i]);
        // Each entry is read back with its own author. Comparing that author with me.id is what
        // separates sent files from received ones, so a wrong author would change the kind of
        // record.
        const Result<UnifyMessage> back = UnifyMessage::fromData(entries[i].author(), data, me.id);
        ASSERT_TRUE(back.ok()) << back.error().message.toStdString();
        EXPECT_EQ(back->record(), entries[i].record()) << kinds[i];
        EXPECT_EQ(back->author(), entries[i].author());
    }
    // A file entry by another author reads as a received file.
    EXPECT_TRUE(UnifyMessage::fromData(peer, entries[2].getData(), me.id)->receiveHistory());
    // Without "_messageType" there is nothing to choose a kind by, and the result is an error.
    EXPECT_FALSE(UnifyMessage::fromData(me, OrderedJson::object(), me.id).ok());
}

}  // namespace
}  // namespace qm
