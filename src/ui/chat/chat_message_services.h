#pragma once

#include "core/cloud/unify_message.h"
#include "core/db/pan_local_entity.h"
#include "core/foundation/device.h"
#include "core/foundation/future.h"
#include "core/foundation/platform.h"
#include "core/foundation/result.h"
#include "core/lan/direct_message_entry.h"
#include "ui/dialogs/delete_msg_alert_dialog.h"
#include "ui/dialogs/open_file.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QWidget;

namespace qm {

class PendingSendList;

// What the conversation's message views and their file menu read and call in the rest of the
// program; it must outlive every view given it. Members marked optional may stay empty; the
// others must be set.
struct ChatMessageServices {
    // Direct messages: the listed message's new status (stored), and the LAN post of a message.
    std::function<Future<Status>(const DirectMessageEntry& entry, int status)> updateEntryState;
    std::function<void(const Device& target, const DirectMessageEntry& entry, std::function<void(Status)> done)>
        sendDirectMessage;
    // Takes the entry out of every timeline; with the flag its local file goes too.
    std::function<Future<Status>(const QString& id, bool deleteLocalFile)> removeMessage;
    // The peer's whole conversation, oldest first, for the gallery.
    std::function<Future<Result<std::vector<UnifyMessage>>>(const Device& peer)> conversationOf;

    // The clipboard: a text with the clipboard watcher left running, and a file reference.
    std::function<void(const QString& text)> copyText;
    std::function<void(const QString& path)> copyFile = copyFileToSystemClipboard;
    PendingSendList* pendingSendList = nullptr;

    FileOpener openFile = qm::openFile;
    // Shows the file manager at `folder` with `fileName` selected.
    std::function<void(const QString& fileName, const QString& folder)> openFolder;
    // A short message over the chat screen; `anchor` is the view that asked, null once it is gone
    // (a deleted entry's view goes with it).
    std::function<void(QWidget* anchor, const QString& text)> toast;
    // Shows a page above the current screen (which owns it from then on) with a back bar titled
    // `title` holding `barAction` at its end, or without the bar when `withBar` is off; and
    // closes the top page.
    std::function<void(QWidget* page, const QString& title, QWidget* barAction, bool withBar)> pushPage;
    std::function<void()> popPage;
    std::function<std::optional<DeleteResult>(QWidget*, const QString& question, bool offerDeleteLocalFile)>
        confirmDelete = showDeleteMsgAlertDialog;

    // Cloud drives: signed in, the sign-in page, the first drive's id (none without drives), and
    // the drive's folder picker for a forward.
    std::function<bool()> isSignedIn = [] { return false; };
    std::function<void()> openLogin;
    std::function<std::optional<QString>()> firstDriveId = [] { return std::optional<QString>(); };
    std::function<void(const PanLocalEntity& forward)> openDrivePicker;
    // Optional: the file manager reloads its list.
    std::function<void()> refreshFileManager;
    // Mobile systems only (optional): the photo gallery and the share sheet.
    std::function<bool(const QString& path, bool isImage)> saveToGallery;
    std::function<void(const QString& path, const QString& text)> share;

    Platform platform = currentPlatform();

    // Puts a file reference (text/uri-list) to `path` on the system clipboard.
    static void copyFileToSystemClipboard(const QString& path);
};

}  // namespace qm
