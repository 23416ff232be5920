// A file sent to the file helper before any storage is configured: the window's own hooks, as the
// program installs them, must lead the user to the file-helper settings.
#include "device_core.h"

#include "app/account_setup.h"
#include "core/lan/msg_file_data.h"
#include "ui/chat/file_helper_settings_page.h"
#include "ui/shell/shell_navigator.h"

#include <QCoreApplication>
#include <QDateTime>

namespace qm::test {
namespace {

using FileHelperSettingsHook = UserDevicesTest;

// The message's data is the JSON of its file list, in base64, and the file entry repeats the
// message's own id. Only the file's name and size are given here, no bytes.
CloudMsgData fileMessage(const QString& did) {
    MsgFileData file;
    file.fileId = QStringLiteral("f1");
    file.msgId = QStringLiteral("fm");
    file.fileName = QStringLiteral("a.txt");
    file.fileSize = 5;
    FileMsgReqBody files;
    files.files.push_back(file);
    CloudMsgData message;
    message.msgId = QStringLiteral("fm");
    message.msgType = 1;
    message.msgData = QString::fromLatin1(files.toJsonText().toUtf8().toBase64());
    message.timestamp = QDateTime::currentDateTime();
    message.senderDeviceId = did;
    message.receiverDeviceId = QStringLiteral("all");
    message.chatSearchKey = QStringLiteral("all");
    return message;
}

TEST_F(FileHelperSettingsHook, RefusedForWantOfStorageOpensTheSettingsAndRemindsOnceTheyAreClosed) {
    auto desk = core(QStringLiteral("sp_desk"));
    ASSERT_TRUE(signIn(*desk).isSuccess());
    QWidget window;
    // The navigator starts with this one plain page, so a count of 2 further down means that one
    // page was pushed on top of it.
    ShellNavigator navigator(new QWidget);
    AccountSetup account(desk->container(), window, [&navigator] { return &navigator; });
    AccountScreens screens = account.screens();
    // Only the toast is replaced, and before the hooks are moved away: the other hooks stay as
    // AccountSetup made them, which is what the test is about.
    screens.showToast = [&desk](const QString& text) { desk->shown << QStringLiteral("toast ") + text; };
    desk->container().installAccountScreens(std::move(screens));

    std::optional<Resp> answer;
    // The send is started without awaiting it, because its answer is held back until the page is
    // popped further down.
    desk->api().sendMsgToFileHelper(fileMessage(desk->did)).then(&receiver_, [&answer](Resp resp) { answer = resp; });
    ASSERT_TRUE(waitFor([&] { return navigator.count() == 2; })) << "the settings page was not pushed";
    EXPECT_NE(navigator.currentWidget()->findChild<FileHelperSettingsPage*>(), nullptr);
    EXPECT_FALSE(answer.has_value()) << "the send waits until the settings are closed";
    EXPECT_TRUE(desk->shown.isEmpty()) << desk->shown.join(QStringLiteral(", ")).toStdString();

    navigator.pop();
    // The popped page goes at the event loop's next turn, which the running program takes itself.
    ASSERT_TRUE(waitFor([&] {
        // Qt holds back deferred deletions while a nested loop runs, so they are delivered by
        // hand; the answer depends on the page being gone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return answer.has_value();
    }));
    EXPECT_EQ(answer->code, 4016);
    EXPECT_EQ(desk->shown, QStringList{QStringLiteral("toast Set up storage access first!")});
}

TEST_F(FileHelperSettingsHook, WithoutTheHomeShellTheRefusalOnlyReminds) {
    auto desk = core(QStringLiteral("sp_desk"));
    ASSERT_TRUE(signIn(*desk).isSuccess());
    QWidget window;
    // The provider gives no navigator, so there is nowhere to push a page. The cast gives the
    // lambda a pointer type to return.
    AccountSetup account(desk->container(), window, [] { return static_cast<ShellNavigator*>(nullptr); });
    AccountScreens screens = account.screens();
    screens.showToast = [&desk](const QString& text) { desk->shown << QStringLiteral("toast ") + text; };
    desk->container().installAccountScreens(std::move(screens));

    // With no page to wait for, the refusal comes straight back and can be awaited.
    EXPECT_EQ(await(desk->api().sendMsgToFileHelper(fileMessage(desk->did))).code, 4016);
    EXPECT_EQ(desk->shown, QStringList{QStringLiteral("toast Set up storage access first!")});
}

}  // namespace
}  // namespace qm::test
