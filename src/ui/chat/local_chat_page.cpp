/*
 * Puts together the chat screen for one LAN device: a title bar, a timeline whose model is keyed
 * on the peer, and an input whose send callback leads back into sendMsg. A text is first stored
 * through the notifier, then given to the sender, and the outcome is written back to the stored
 * entry as its state. Files take a separate path into a send session. The texts that depend on the
 * language are set in one place, which runs once at construction and again on a language change.
 */
#include "ui/chat/local_chat_page.h"

#include "core/cloud/conversations.h"
#include "core/cloud/direct_message_notifier.h"
#include "core/cloud/unify_message_provider.h"
#include "core/foundation/logger.h"
#include "core/i18n/text_direction.h"
#include "core/i18n/translations.h"
#include "core/lan/direct_message_sender.h"
#include "ui/chat/chat_messages_model.h"
#include "ui/views/icons.h"
#include "ui/views/text_style.h"
#include "ui/views/theme_colors.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

namespace qm {
namespace {

const Logger localChatPageLog(QStringLiteral("LocalChatPage"));

}  // namespace

// The initializers build on each other: me_ reads services_, and user_ reads me_, so the members
// must stay declared in this order. me_ is a copy taken now; a later change of this device's state
// does not reach it. Without a self notifier it is a default Device, and without a device id user_
// gets an empty id.
LocalChatPage::LocalChatPage(Device peer, LocalChatServices services, QWidget* parent)
    : QWidget(parent),
      peer_(std::move(peer)),
      services_(std::move(services)),
      me_(services_.self ? services_.self->state() : Device()),
      user_{me_.did.value_or(QString()), me_.alias} {
    setObjectName(QStringLiteral("LocalChatPage"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* bar = new QHBoxLayout();
    bar->setContentsMargins(16, 8, 8, 8);
    title_ = new QLabel(isolateValue(titleOf(peer_)), this);
    title_->setObjectName(QStringLiteral("chatTitle"));
    // An alias is free text, and a QLabel left to detect the format could render one that looks
    // like markup.
    title_->setTextFormat(Qt::PlainText);
    setTextStyle(title_, 16, QFont::DemiBold);
    bar->addWidget(title_, 1);
    settings_ = new QToolButton(this);
    settings_->setObjectName(QStringLiteral("chatSettings"));
    settings_->setText(QStringLiteral("…"));
    settings_->setAutoRaise(true);
    settings_->setFocusPolicy(Qt::StrongFocus);
    connect(settings_, &QToolButton::clicked, this, [this] {
        if (services_.openChatSettings) services_.openChatSettings(peer_);
    });
    bar->addWidget(settings_);
    column->addLayout(bar);

    // conversations is dereferenced here and messageWidget is called below without a check, so
    // both must be set; the other services used in this class are tested first.
    model_ = new ChatMessagesModel(*services_.conversations, timelineKey(peer_), this);
    list_ = new ChatListView(*model_, [this](const UnifyMessage& entry, QWidget* parent) {
        const bool mine = entry.author().id == user_.id;
        return services_.messageWidget(peer_, user_, entry, mine, parent);
    });
    auto* body = new ChatListOrEmpty(list_, QStringLiteral("chatEmpty"), this);
    empty_ = body->emptyText();
    column->addWidget(body, 1);

    // The transfer mode reported by the input is dropped, since the content alone decides the
    // route here.
    input_ = new ChatInput(
        peer_, me_,
        [this](const QString& text, const std::vector<CrossFile>& files, TransferMode,
               std::function<void(bool)> done) { sendMsg(text, files, std::move(done)); },
        false, false, std::nullopt, services_.input, this);
    column->addWidget(input_);
    // Needs settings_, list_ and empty_, so it has to come after all three are assigned.
    retranslate();
    localChatPageLog.info(QStringLiteral("didChangeDependencies"));
}

LocalChatPage::~LocalChatPage() = default;

// Alias "Pad" with model "X1" gives "Pad(X1)". An empty model counts as none, which avoids
// "Pad()".
QString LocalChatPage::titleOf(const Device& peer) {
    if (!peer.deviceModel || peer.deviceModel->isEmpty()) return peer.alias;
    return peer.alias + QStringLiteral("(") + *peer.deviceModel + QStringLiteral(")");
}

// Text and files are independent: if the peer has no device id, "hi" with one file still starts
// the session and then calls done(false). The session's future is not waited for.
void LocalChatPage::sendMsg(const QString& text, const std::vector<CrossFile>& files,
                            std::function<void(bool)> done) {
    const bool textHandled = sendText(text);
    if (!files.empty() && services_.startSession) services_.startSession(files, peer_);
    // A text that could not go stays in the field instead of being lost.
    done(textHandled);
}

bool LocalChatPage::sendText(const QString& text) {
    // Trimming serves the test alone; a text that is sent keeps its outer spaces.
    if (text.trimmed().isEmpty()) return true;
    if (!peer_.did || peer_.did->isEmpty() || !services_.directMessages) {
        localChatPageLog.warning(QStringLiteral("发送失败！"), QStringLiteral("the device has no device id"));
        return false;
    }
    const Result<DirectMessageEntry> built = buildTextMessage(peer_, me_, text);
    if (!built) {
        localChatPageLog.warning(QStringLiteral("发送失败！"), built.error().message);
        return false;
    }
    // The steps below can run after this method has returned, so they capture copies and never
    // `this`.
    const DirectMessageEntry message = *built;
    DirectMessageNotifier* messages = services_.directMessages;
    DirectMessageSender* sender = services_.sender;
    const Device peer = peer_;
    // The notifier and the sender live as long as the program; the post outlives this screen.
    messages->addEntry(message).then(messages, [messages, sender, peer, message](const Status& added) {
        // The entry must be stored before it is sent, because both outcomes below update it. If
        // storing fails, nothing is sent.
        if (!added) {
            localChatPageLog.warning(QStringLiteral("发送失败！"), added.error().message);
            return;
        }
        if (!sender) return;
        sender->sendDirectMessage(peer, message, [messages, message](const Status& sent) {
            if (sent) {
                localChatPageLog.info(QStringLiteral("发送成功！"));
                messages->updateEntryState(message, DirectMessageEntry::delivered);
            } else {
                localChatPageLog.info(QStringLiteral("发送失败！"), sent.error().message);
                messages->updateEntryState(message, DirectMessageEntry::failed);
            }
        });
    });
    // True means the text was taken over, not delivered; a later send failure shows in the entry's
    // state, no longer in `done`.
    return true;
}

void LocalChatPage::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) retranslate();
    QWidget::changeEvent(event);
}

void LocalChatPage::retranslate() {
    empty_->setText(t().general.noRecords());
    settings_->setToolTip(t().general.chatInfo());
    settings_->setAccessibleName(t().general.chatInfo());
    list_->setAccessibleName(titleOf(peer_));
}

}  // namespace qm
