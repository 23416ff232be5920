/*
 * Runs the conversation screen for one device or for all of them, with titles, a message list and
 * an input box. Each send goes through sendMsg, which picks the relay or the local network from
 * the chosen mode and a fresh probe of the peer. Relay files are stored row by row, announced in
 * one message, and uploaded once the answer brings their addresses; local texts are recorded first
 * and sent afterwards. Receiver, target and conversation key are worked out on demand from the
 * device given at the start, the last probe and this device's own state.
 */
#include "ui/chat/file_helper_page.h"

#include "core/account/user_config_provider.h"
#include "core/account/user_provider.h"
#include "core/account/user_state.h"
#include "core/cloud/cloud_file_store.h"
#include "core/cloud/cloud_msg_store.h"
#include "core/cloud/direct_message_notifier.h"
#include "core/foundation/logger.h"
#include "core/i18n/text_direction.h"
#include "core/i18n/translations.h"
#include "core/lan/conversation_key.h"
#include "core/lan/direct_message_entry.h"
#include "core/lan/direct_message_sender.h"
#include "core/lan/selected_sending_files_notifier.h"
#include "ui/chat/chat_list_view.h"
#include "ui/chat/cloud_messages_model.h"
#include "ui/chat/im_custom_message_widget.h"
#include "ui/chat/spoken_cloud_file.h"
#include "ui/views/icons.h"
#include "ui/views/text_style.h"
#include "ui/views/theme_colors.h"

#include <QDateTime>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QToolButton>
#include <QUuid>
#include <QVBoxLayout>

namespace qm {
namespace {

const Logger fileHelperPageLog(QStringLiteral("FileHelperPage"));

// Stands in for a device id as the receiver and also serves as the conversation key of the
// all-devices screen.
const QString kAll = QStringLiteral("all");

QString newId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

// The button shows only an icon; its tooltip and accessible name are set later by retranslate,
// which also runs again when the language changes.
QToolButton* barButton(IconKind icon, const QString& name, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setIcon(makeIcon(icon, themeColors(parent).onBackground));
    button->setIconSize({20, 20});
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::StrongFocus);
    return button;
}

}  // namespace

FileHelperPage::FileHelperPage(Device device, bool allDevices, FileHelperServices services, QWidget* parent)
    : QWidget(parent), device_(std::move(device)), allDevices_(allDevices), services_(std::move(services)) {
    setObjectName(QStringLiteral("FileHelperPage"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(16, 8, 8, 8);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(0);
    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("fileHelperTitle"));
    title_->setTextFormat(Qt::PlainText);
    setTextStyle(title_, 16, QFont::DemiBold);
    subtitle_ = new QLabel(this);
    subtitle_->setObjectName(QStringLiteral("fileHelperSubtitle"));
    subtitle_->setTextFormat(Qt::PlainText);
    subtitle_->setWordWrap(true);
    setTextStyle(subtitle_, 12, QFont::Normal, themeColors(this).muted);
    titles->addWidget(title_);
    titles->addWidget(subtitle_);
    bar->addLayout(titles, 1);
    refresh_ = barButton(IconKind::refresh, QStringLiteral("fileHelperRefresh"), this);
    connect(refresh_, &QToolButton::clicked, this, [this] { refreshCloudMsgList(); });
    bar->addWidget(refresh_);
    settings_ = barButton(IconKind::settings, QStringLiteral("fileHelperSettings"), this);
    connect(settings_, &QToolButton::clicked, this, [this] {
        // The callback is optional, and without it a press does nothing.
        if (services_.openSettings) services_.openSettings();
    });
    bar->addWidget(settings_);
    column->addLayout(bar);

    CloudMsgStore& store = *services_.views.messages;
    // The key is taken once, when the model is made. A later probe cannot shift it, because
    // getTargetDevice accepts a probed device only if its did is the same. The lambdas capture the
    // user and file store pointers, not the page.
    model_ = new CloudMessagesModel(
        store, getChatSearchKey(), [user = services_.user] { return user->state().token.has_value(); },
        [files = services_.views.files](const LocalMsgDataTbCompanion& message) { return spokenMessage(message, *files); },
        this);
    list_ = new ChatListView(*model_, [this](int row, QWidget* parent) { return makeMessage(row, parent); });
    auto* body = new ChatListOrEmpty(list_, QStringLiteral("fileHelperEmpty"), this);
    empty_ = body->emptyText();
    column->addWidget(body, 1);

    input_ = new ChatInput(
        getTargetDevice(), self(),
        [this](const QString& text, const std::vector<CrossFile>& files, TransferMode mode,
               std::function<void(bool)> done) { sendMsg(text, files, mode, std::move(done)); },
        true, getReceiverDid() == kAll, getChatSearchKey(), services_.input, this);
    column->addWidget(input_);

    // These watchers come last because retranslate writes to the titles, the buttons, the empty
    // text and the list, which must all exist by then. The title and subtitle show an alias and
    // addresses, so they go stale when a device changes.
    services_.user->watch(this, [this](const UserState&) { retranslate(); });
    services_.self->watch(this, [this](const Device&) { retranslate(); });
    if (services_.lanDevices) connect(services_.lanDevices, &NotifierSignals::changed, this, &FileHelperPage::retranslate);
    retranslate();
    fileHelperPageLog.info(QStringLiteral("didChangeDependencies"));
}

// The message views hold this screen's services: they go first.
FileHelperPage::~FileHelperPage() { delete list_; }

Device FileHelperPage::self() const { return services_.self->state(); }

Device FileHelperPage::getTargetDevice() const {
    // The probed device may carry newer addresses than the one the page was opened with, so it
    // wins, but only while it is the same device.
    if (detected_ && detected_->did == device_.did) return *detected_;
    return device_;
}

QString FileHelperPage::getReceiverDid() const {
    // A device without a did yields an empty string here, not a missing value.
    return allDevices_ ? kAll : getTargetDevice().did.value_or(QString());
}

QString FileHelperPage::getChatSearchKey() const {
    if (allDevices_) return kAll;
    return generateConversationKey(getTargetDevice().did.value_or(QString()), self().did.value_or(QString()));
}

QString FileHelperPage::getPageTitle() const {
    if (allDevices_) return t().general.allDevices();
    const QString alias = getTargetDevice().alias;
    // Mobile platforms show the bare alias, the others a phrase built around it.
    return checkPlatformIsMobile(services_.platform) ? alias : t().general.myDeviceTitle(alias);
}

QString FileHelperPage::getPageSubTitle() const {
    if (allDevices_) return t().general.sendToAllDevices();
    const Device target = getTargetDevice();
    return target.isValidDevice() ? target.showAllIPs() : t().general.targetDeviceIpUnknown();
}

QWidget* FileHelperPage::makeMessage(int row, QWidget* parent) {
    // The row receives the target as known at this moment; a later probe does not reach rows
    // already made.
    return new ImCustomMessageWidget(model_->rowAt(row), getTargetDevice(), allDevices_, services_.views, parent);
}

void FileHelperPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A page can be hidden and shown repeatedly, but only the first showing fetches messages by
    // itself.
    if (refreshedOnce_) return;
    refreshedOnce_ = true;
    // The zero timer puts the refresh off until control is back in the event loop, so showing the
    // page is not held up. No toast follows, since nobody asked for this refresh.
    QTimer::singleShot(0, this, [this] { refreshCloudMsgList(false); });
}

void FileHelperPage::refreshCloudMsgList(bool showToast) {
    // The flag stays set through the settle delay as well, so calls are ignored until the button
    // is enabled again.
    if (refreshing_) return;
    refreshing_ = true;
    refresh_->setEnabled(false);  // the spinning state: one refresh at a time
    // Reads refreshing_, so it has to come after the flag is changed, here and at the end.
    nameRefreshButton();
    services_.views.messages->refreshCloudMsgList(getChatSearchKey(), true).then(this, [this, showToast](const Resp& answer) {
        // The answer is captured by value, because the reference is not sure to be valid once the
        // timer fires.
        QTimer::singleShot(kRefreshSettleMs, this, [this, showToast, answer] {
            if (showToast && services_.toast) services_.toast(answer.msg);
            refreshing_ = false;
            refresh_->setEnabled(true);
            nameRefreshButton();
        });
    });
}

void FileHelperPage::sendMsg(const QString& text, const std::vector<CrossFile>& files, TransferMode mode,
                             std::function<void(bool)> done) {
    // There is no single peer to probe here, so everything goes through the relay whatever mode
    // was chosen.
    if (allDevices_) {
        sendCloudText(text);
        sendCloudFiles(files, TransferMode::remote);
        return done(true);
    }
    Device sendDevice = getTargetDevice();
    // Stays false when the host offers no probe: automatic mode then falls back to the relay and
    // local mode gives up.
    bool reachable = false;
    if (mode != TransferMode::remote && services_.detect) {
        QPointer<FileHelperPage> alive(this);
        // The callback writes into local variables that are read right after the call, so the
        // probe has to report before it returns.
        services_.detect(this, self(), sendDevice, [&sendDevice, &reachable, alive](const Device& device, bool answered) {
            sendDevice = device;
            reachable = answered;
            if (alive) alive->detected_ = device;
        });
        // The page may be destroyed while the probe runs; from here on no member may be touched
        // unless it is still there.
        if (!alive) return;
        // Shows the addresses the probe has just found.
        retranslate();
    }
    if (mode == TransferMode::remote) {
        sendCloudText(text);
        sendCloudFiles(files, TransferMode::remote);
        return done(true);
    }
    // An unreachable peer splits the modes: local sends nothing and reports done(false), while
    // automatic announces the switch and uses the relay.
    if (!reachable) {
        if (mode == TransferMode::local) {
            if (services_.toast) services_.toast(t().general.lanUnavailable());
            return done(false);
        }
        if (services_.toast) services_.toast(t().general.lanUnavailableUseWan());
        sendCloudText(text);
        // The mode passed here changes only the wording shown when no storage is set up; the
        // upload itself is the same.
        sendCloudFiles(files, TransferMode::autoMode);
        return done(true);
    }
    // Both calls use the device as the probe returned it, not the one the page was opened with.
    sendLocalText(text, sendDevice);
    sendLocalFiles(files, sendDevice);
    // True means the message was handed over, not that it arrived; the sends finish later and
    // record their own outcome.
    done(true);
}

void FileHelperPage::sendCloudText(const QString& text) {
    // Text of nothing but whitespace is skipped, but other text is sent untrimmed.
    if (text.trimmed().isEmpty()) return;
    services_.views.messages->sendTxtMessage(getReceiverDid(), self().did.value_or(QString()), text);
}

void FileHelperPage::sendCloudFiles(const std::vector<CrossFile>& files, TransferMode mode) {
    if (files.empty()) return;
    const std::optional<qint64> storage = services_.config->state().storageAccessConfigId;
    // A missing id and -1 are treated alike: no row is stored and nothing is sent, and the user is
    // taken to the storage settings instead.
    if (!storage || *storage == -1) {
        if (services_.toast) {
            services_.toast(mode == TransferMode::autoMode ? t().general.lanUnavailableS3NotConfigured()
                                                          : t().general.s3NotConfiguredPleaseConfigure());
        }
        if (services_.openStorageManager) services_.openStorageManager();
        return;
    }
    // All files of one send share this message id, while each gets a file id of its own, by which
    // its upload address is looked up later.
    const QString msgId = newId();
    std::vector<MsgFileData> list;
    for (const CrossFile& file : files) {
        MsgFileData data;
        data.fileId = newId();
        data.msgId = msgId;
        data.fileName = file.name;
        data.fileType = MsgFileData::fileTypeCode(file.fileType);
        data.fileSize = file.size;
        data.noWait = true;
        data.maxDownloadTimes = 10;
        data.isUpload = true;
        data.fileLocalPath = file.path;
        list.push_back(std::move(data));
    }
    const QString json = FileMsgReqBody{list}.toJsonText();
    fileHelperPageLog.info(QStringLiteral("要发送的文件消息：\n\n") + json + QStringLiteral("\n\n"));
    const Device me = self();
    CloudMsgData local{msgId, 1, 0, json, QDateTime::currentDateTime(), me.did.value_or(QString()), getReceiverDid(),
                       getChatSearchKey()};
    // Two versions leave this point: the local record keeps the full list as plain JSON, while the
    // wire copy holds what forOtherDevices() returns, as Base64 of the UTF-8 text. Base64 is pure
    // ASCII, so fromLatin1 loses nothing.
    CloudMsgData wire = local;
    std::vector<MsgFileData> sent;
    for (const MsgFileData& file : list) sent.push_back(file.forOtherDevices());
    wire.msgData = QString::fromLatin1(FileMsgReqBody{sent}.toJsonText().toUtf8().toBase64());
    std::vector<QString> fileIds;
    for (const MsgFileData& file : list) fileIds.push_back(file.fileId);

    // The rows are stored one after the other, then the message goes out.
    CloudFileStore* fileStore = services_.views.files;
    // The function calls itself with the next index once a row has been answered. Two files run as
    // index 0, then 1, and index 2 equals the list size and posts the message.
    auto storeNext = std::make_shared<std::function<void(std::size_t)>>();
    *storeNext = [this, fileStore, list, storeNext, wire, local, fileIds](std::size_t index) {
        if (index == list.size()) {
            postFileMessage(wire, local, fileIds);
            storeNext->operator=(nullptr);  // ends the self-reference
            return;
        }
        fileStore->addPreUploadFileMsg(list[index]).then(this, [storeNext, index](const Status& stored) {
            // A row that could not be stored is logged and the chain moves on, so one failure does
            // not hold back the message.
            if (!stored) fileHelperPageLog.warning(QStringLiteral("发送消息出现异常："), stored.error().message);
            if (*storeNext) (*storeNext)(index + 1);
        });
    };
    (*storeNext)(0);
}

// The pending-send list is kept until the relay took the message: a refused send can be sent
// again from it, and its rows are marked failed.
void FileHelperPage::postFileMessage(const CloudMsgData& wire, const CloudMsgData& local,
                                     const std::vector<QString>& fileIds) {
    // Everything the later steps need is copied out of the page first, because the lambdas below
    // must not reach back into it.
    CloudMsgStore* store = services_.views.messages;
    CloudFileStore* fileStore = services_.views.files;
    SelectedSendingFilesNotifier* pending = services_.pending;
    const qint64 userId = services_.userIds->getUserId();
    const auto relay = services_.sendMsgToFileHelper;
    // The stores live as long as the program; the send goes on after the screen is closed.
    store->saveMsg(userId, local, true, 0).then(store, [store, fileStore, pending, relay, userId, wire, local, fileIds](Status) {
        relay(wire).then(store, [store, fileStore, pending, userId, local, fileIds](const Resp& answer) {
            if (!answer.isSuccess()) {
                // The same record is saved again with a new last argument: it starts at 0, becomes
                // -1 when the relay refuses and 1 when it accepts. The message covers the whole
                // batch, so each of its files is marked failed with the relay's text.
                store->saveMsg(userId, local, true, -1);
                for (const QString& fileId : fileIds) {
                    fileStore->setFileHandleData(fileId, filestate::kFailed, answer.msg);
                }
                return;
            }
            fileHelperPageLog.info(QStringLiteral("消息发送成功"));
            store->saveMsg(userId, local, true, 1);
            if (pending) pending->reset();
            // An answer without a usable map becomes an empty object, so the lookups below find no
            // address instead of failing on a wrong type.
            const OrderedJson urls = answer.data.is_object() && answer.data.contains("filePresignedUrlMap")
                                         ? answer.data["filePresignedUrlMap"]
                                         : OrderedJson::object();
            for (const QString& fileId : fileIds) {
                const std::string key = fileId.toStdString();
                // The order of the tests matters: a constant JSON object may only be indexed with
                // a key that exists, so contains() comes before the type check.
                if (!urls.is_object() || !urls.contains(key) || !urls[key].is_string()) {
                    fileHelperPageLog.warning(QStringLiteral("发送消息出现异常："), QStringLiteral("no upload address for file ") + fileId);
                    return;
                }
                fileStore->addUploadFileMsgTask(fileId, QString::fromStdString(urls[key].get<std::string>()));
            }
        });
    });
}

void FileHelperPage::sendLocalText(const QString& text, const Device& device) {
    // Without a did the peer cannot be named as the receiver, so nothing is recorded or sent.
    if (text.trimmed().isEmpty() || !device.did) return;
    const Device me = self();
    const CloudMsgData record{newId(), 0, 0, text, QDateTime::currentDateTime(), me.did.value_or(QString()),
                              getReceiverDid(), generateConversationKey(me.did.value_or(QString()), getReceiverDid())};
    CloudMsgStore* store = services_.views.messages;
    const qint64 userId = services_.userIds->getUserId();
    // Built before anything is stored, so a text that cannot be turned into an entry leaves no
    // record behind.
    const Result<DirectMessageEntry> built = buildTextMessage(device, me, text);
    if (!built) {
        fileHelperPageLog.warning(QStringLiteral("发送失败！"), built.error().message);
        return;
    }
    const DirectMessageEntry entry = *built;
    DirectMessageNotifier* messages = services_.directMessages;
    DirectMessageSender* sender = services_.directSender;
    // Kept as a local record of a LAN transfer: deleting it never calls the backend.
    CloudMsgData mirrored = record;
    mirrored.sourceType = 1;
    // Both records are written before the send starts, so its outcome updates entries that were
    // already handed to the stores. The results of the two writes are not checked, and the send
    // goes ahead regardless.
    store->saveMsg(userId, mirrored, true, 0).then(store, [store, messages, sender, userId, mirrored, entry, device](Status) {
        messages->addEntry(entry).then(messages, [store, messages, sender, userId, mirrored, entry, device](Status) {
            sender->sendDirectMessage(device, entry, [store, messages, userId, mirrored, entry](const Status& sent) {
                if (sent) fileHelperPageLog.info(QStringLiteral("发送成功！"));
                else fileHelperPageLog.warning(QStringLiteral("发送失败！"), sent.error().message);
                // Uses the same values as postFileMessage: 0 while under way, 1 when sent, -1 when
                // failed. Both the direct entry and the mirrored record get the outcome.
                const int status = sent ? 1 : -1;
                messages->updateEntryState(entry, sent ? DirectMessageEntry::delivered : DirectMessageEntry::failed);
                store->saveMsg(userId, mirrored, true, status);
            });
        });
    });
}

void FileHelperPage::sendLocalFiles(const std::vector<CrossFile>& files, const Device& device) {
    // sendMsg calls the text and the file helper without looking at what there is to send, so each
    // skips its own empty part.
    if (!files.empty() && services_.startSession) services_.startSession(files, device);
}

void FileHelperPage::changeEvent(QEvent* event) {
    // Language changes are picked up here, while changes of user or device reach retranslate
    // through the watchers set in the constructor.
    if (event->type() == QEvent::LanguageChange) retranslate();
    QWidget::changeEvent(event);
}

// Named by what a press does, and "Loading" only while a refresh runs.
void FileHelperPage::nameRefreshButton() {
    const QString name = refreshing_ ? t().general.loading() : t().general.refresh();
    refresh_->setToolTip(name);
    refresh_->setAccessibleName(name);
}

void FileHelperPage::retranslate() {
    const Strings& strings = t();
    title_->setText(isolateValue(getPageTitle()));
    subtitle_->setText(getPageSubTitle());
    empty_->setText(strings.general.noRecords());
    // Repeated here so that a language change during a refresh still leaves the loading name in
    // place.
    nameRefreshButton();
    settings_->setToolTip(strings.general.wanSettings());
    settings_->setAccessibleName(strings.general.wanSettings());
    // The list is announced under the page's title, so it has to follow each change of the alias.
    list_->setAccessibleName(getPageTitle());
}

}  // namespace qm
