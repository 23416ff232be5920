/*
 * Sends clipboard changes to other devices, writes text to the clipboard, and hands clipboard
 * files to the pending-send list. A change arrives through the watcher, which must be both started
 * (init, setWatching) and listened to (setListener). handleClipboardChangeEvent then walks the
 * devices with one shared SyncRound, testing permissions in turn while the sends run on unawaited.
 * setClipboard decodes a text and writes it through copy, which can drop the listener around the
 * write. Members of sync_ may be empty, so each is tested before use.
 */
#include "core/clipboard/clipboard_notifier.h"

#include "core/clipboard/system_clipboard.h"
#include "core/db/clipboard_content.h"
#include "core/foundation/json_fields.h"
#include "core/foundation/logger.h"
#include "core/foundation/peer_text.h"
#include "core/i18n/text_direction.h"
#include "core/i18n/translations.h"
#include "core/lan/direct_message_entry.h"
#include "core/lan/pending_send_list.h"

#include <QFileInfo>
#include <QPointer>
#include <QTimer>

#include <memory>

namespace qm {
namespace {

const Logger clipboardNotifierLog(QStringLiteral("ClipboardNotifier"));
const Logger utilsLog(QStringLiteral("clipboard_utils"));

QString deviceJson(const Device& device) {
    return peerText(QString::fromUtf8(jsonBytes(device.toJson())), kPeerRecordLogLength);
}

QString peerLine(const Device& device) {
    return peerText(device.alias) + QStringLiteral(", ip = ") + device.ip;
}

// One clipboard change on its way to the devices: permission tests one after another, sends
// started without waiting.
struct SyncRound {
    // The clipboard text as Base64, encoded once because every device gets the same data.
    QString data;
    Device self;
    std::vector<Device> devices;
    bool force = false;
    // Index of the device to test next; it moves on as a device is taken, before the answer, so
    // each one is tried once.
    std::size_t next = 0;
    // Sends handed to syncClipboard, whatever their outcome; the closing toast shows this number.
    int started = 0;
};

}  // namespace

ClipboardNotifier::ClipboardNotifier(std::function<PendingSendList&()> sendList, ClipboardSyncServices sync,
                                     QObject* parent)
    : Notifier(CurrentClipboardData{}, parent), sendList_(std::move(sendList)), sync_(std::move(sync)) {}

ClipboardNotifier::~ClipboardNotifier() {
    // The watcher keeps a plain pointer to its listener, so it must be dropped here or the next
    // change would call a destroyed object. The watcher therefore has to outlive this notifier.
    if (sync_.watcher) sync_.watcher->removeListener(this);
}

void ClipboardNotifier::init() {
    // Starting the watcher does not register this object; changes reach it only after setListener.
    if (sync_.watcher && sync_.autoSyncClipboard && sync_.autoSyncClipboard()) sync_.watcher->start();
}

void ClipboardNotifier::setWatching(bool watching) {
    if (!sync_.watcher) return;
    if (watching) sync_.watcher->start();
    else sync_.watcher->stop();
}

void ClipboardNotifier::setListener() {
    if (sync_.watcher && !sync_.watcher->hasListeners()) sync_.watcher->addListener(this);
}

void ClipboardNotifier::removeListener() {
    if (sync_.watcher && sync_.watcher->hasListeners()) sync_.watcher->removeListener(this);
}

void ClipboardNotifier::onClipboardChanged() { handleClipboardChangeEvent(false); }

void ClipboardNotifier::handleClipboardChangeEvent(bool force) {
    utilsLog.info(QStringLiteral("detected clipboard changed"));
    // Tested for forced rounds too: `force` skips the permission of each device, not the master
    // switch.
    if (!sync_.autoSyncClipboard || !sync_.autoSyncClipboard()) {
        utilsLog.info(QStringLiteral("剪贴板同步功能未开启"));
        return;
    }
    const std::optional<QString> text = sync_.system ? sync_.system->text() : std::nullopt;
    const auto toast = [this](const QString& line) {
        if (sync_.showToast) sync_.showToast(line);
    };
    if (!text || text->isEmpty()) return toast(t().fileMenu.clipboardEmpty());
    auto round = std::make_shared<SyncRound>();
    // Base64 of the UTF-8 bytes is plain ASCII, so fromLatin1 loses nothing: "Hi" becomes "SGk=".
    round->data = QString::fromLatin1(text->toUtf8().toBase64());
    round->self = sync_.ownDevice ? sync_.ownDevice().value_or(Device{}) : Device{};
    if (sync_.devices) round->devices = sync_.devices();
    round->force = force;
    // Each step tests one device, then goes on with the next once the answer is in. A pending
    // answer holds the step; the step holds itself only weakly, so nothing is left behind.
    auto step = std::make_shared<std::function<void()>>();
    *step = [this, round, weakStep = std::weak_ptr<std::function<void()>>(step), toast] {
        // The lock succeeds because the caller holds the step: the enclosing method for the first
        // device, the pointer captured in `decide` for later ones.
        const std::shared_ptr<std::function<void()>> step = weakStep.lock();
        // Ends the round, at once and with 0 when there are no devices. With devices A, B and C
        // where B is not permitted, `next` reaches 3 and the toast reports 2 if both sends could
        // be started; their answers may still be outstanding.
        if (round->next == round->devices.size()) {
            return toast(t().clipboardSync.started(round->started));
        }
        const Device device = round->devices[round->next++];
        const auto decide = [this, round, step, device](bool permitted) {
            if (!permitted) {
                utilsLog.info(QStringLiteral("本设备剪贴板同步功能禁用了：") + peerLine(device));
                return (*step)();
            }
            utilsLog.info(QStringLiteral("开始同步剪贴板到设备：") + peerLine(device));
            const Result<DirectMessageEntry> message = buildClipboardMessage(device, round->self, round->data, true);
            // A device whose message cannot be built is logged and skipped, so it does not end the
            // round for the others.
            if (!message || !sync_.syncClipboard) {
                const QString error = message ? QStringLiteral("no LAN client") : message.error().message;
                utilsLog.warning(QStringLiteral("同步消息到设备：") + peerText(device.alias) + QStringLiteral("异常：") + error);
                return (*step)();
            }
            // The answer may come after the notifier is destroyed. Logging needs only the captured
            // device; the toast needs the notifier, hence the QPointer.
            sync_.syncClipboard(device, *message, [self = QPointer(this), device](const Result<ClientResponse>& answer) {
                if (answer && answer->status == 200) {
                    utilsLog.info(QStringLiteral("同步剪贴板到设备成功：") + deviceJson(device));
                } else {
                    const QString status = answer ? QString::number(answer->status) : answer.error().message;
                    utilsLog.info(QStringLiteral("同步剪贴板到设备失败：状态码：") + status + QStringLiteral("，设备：") +
                                  deviceJson(device));
                    // Only an answer carries a status; when the send itself failed there is just
                    // an error, which is logged without a toast. Since success is 200 alone, the
                    // refusals 201 and 203 arrive here.
                    if (answer && self) self->showRefusal(device, answer->status);
                }
            });
            ++round->started;
            (*step)();
        };
        // A forced round never asks for permission, so it works without
        // isDeviceDidClipboardEnabled; an unforced one treats the missing lookup as a refusal.
        if (round->force) return decide(true);
        if (!sync_.isDeviceDidClipboardEnabled) return decide(false);
        sync_.isDeviceDidClipboardEnabled(device.did).then(this, decide);
    };
    (*step)();
}

void ClipboardNotifier::showRefusal(const Device& device, int status) {
    if (!sync_.showToast) return;
    const Strings& strings = t();
    const QString name = isolateValue(device.alias);
    // Other statuses, such as 500, show nothing here.
    if (status == kNotAllowedThere) {
        sync_.showToast(strings.clipboardSync.notAllowedThere(name, strings.general.requestClipboardSync()));
    } else if (status == kSwitchedOffThere) {
        sync_.showToast(strings.clipboardSync.switchedOffThere(name, strings.general.allowAutoSyncClipboard()));
    }
}

bool ClipboardNotifier::copy(const QString& text, bool keepWatching) {
    if (!keepWatching) {
        clipboardNotifierLog.info(QStringLiteral("暂停监听"));
        // Must come before the write, which itself changes the clipboard and would otherwise be
        // reported to this notifier and sent on.
        removeListener();
    }
    const Status written = sync_.system ? sync_.system->setText(text) : Status(Error{QStringLiteral("no system clipboard")});
    if (!written) clipboardNotifierLog.warning(QStringLiteral("复制剪贴板出现错误"), written.error().message);
    // Waits because the change notice may arrive after setText has returned. The timer is set
    // whatever `keepWatching` and the write's outcome were, so listening resumes after a failed
    // write too; setListener does nothing while a listener is registered. With `this` as context,
    // the timer does not fire once the notifier is gone.
    QTimer::singleShot(kResumeListeningMs, this, [this] {
        clipboardNotifierLog.info(QStringLiteral("等待1秒后恢复监听"));
        setListener();
        clipboardNotifierLog.info(QStringLiteral("监听已恢复"));
    });
    return written.ok();
}

void ClipboardNotifier::applyData() {
    const CurrentClipboardData data = state();
    if (data.kind == 0) return;
    if (data.kind != CurrentClipboardData::kFiles) {
        clipboardNotifierLog.info(QStringLiteral("当前剪贴板中是文本，不需要添加文件到待发文件箱"));
        return;
    }
    clipboardNotifierLog.info(QStringLiteral("添加文件到待发文件箱"));
    PendingSendList& sendList = sendList_();
    QStringList files;
    for (const QString& path : data.paths) {
        // A path that no longer exists is not a directory for QFileInfo and so goes with the
        // files. One folder and two files give one addDirectory call and one addFiles call with
        // two paths.
        if (QFileInfo(path).isDir()) {
            sendList.addDirectory(path);
        } else {
            files.append(path);
        }
    }
    if (!files.isEmpty()) sendList.addFiles(files);
    // With the kind back at 0, a second call returns early instead of adding the same paths again.
    setState(CurrentClipboardData{});
}

Status setClipboard(ClipboardNotifier& clipboard, const QString& data, bool base64Encoded, bool keepWatching) {
    // The temporary ClipboardContent serves only to decode; a decoding error returns before the
    // clipboard or the listener is touched.
    const Result<QString> text = ClipboardContent{.content = data, .base64Encoded = base64Encoded}.realContent();
    if (!text) return text.error();
    const bool copied = clipboard.copy(*text, keepWatching);
    utilsLog.info(copied ? QStringLiteral("剪贴板复制成功！") : QStringLiteral("剪贴板复制失败！"));
    if (!copied) return Error{QStringLiteral("the clipboard did not take the text")};
    return {};
}

}  // namespace qm
