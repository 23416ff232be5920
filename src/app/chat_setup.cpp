#include "app/chat_setup.h"

#include "app/app_container.h"
#include "core/cloud/unify_message_provider.h"
#include "core/foundation/logger.h"
#include "core/lan/nearby_devices_notifier.h"
#include "core/lan/send_notifier.h"
#include "ui/chat/local_chat_page.h"

#include <QLabel>

namespace qm {
namespace {

const Logger log(QStringLiteral("ChatSetup"));

}  // namespace

QWidget* makeLocalChatPage(AppContainer& container, const Device& peer, const ChatNavigation& navigation) {
    const Result<UnifyMessageProvider*> conversations = container.conversations();
    const Result<DirectMessageNotifier*> directMessages = container.directMessages();
    const Result<DirectMessageSender*> sender = container.directMessageSender();
    const Result<DerivedNotifier<Device>*> self = container.deviceFullInfo();
    const Result<SendNotifier*> send = container.send();
    const Result<NearbyDevicesNotifier*> nearby = container.nearbyDevices();
    if (!conversations || !directMessages || !sender || !self || !send || !nearby) {
        log.warning(QStringLiteral("the LAN layer is not available; no conversation can be shown"));
        return nullptr;
    }
    LocalChatServices services;
    services.conversations = conversations.value();
    services.directMessages = directMessages.value();
    services.sender = sender.value();
    services.self = self.value();
    services.startSession = [session = send.value()](const std::vector<CrossFile>& files, const Device& target) {
        return session->startSession(files, target);
    };
    services.messageWidget = [](const Device&, const ChatUser&, const UnifyMessage& entry, bool, QWidget* parent) {
        auto* line = new QLabel(entry.msgDescription(), parent);
        line->setWordWrap(true);
        return line;
    };
    services.openChatSettings = navigation.openChatSettings;
    ChatInputServices& input = services.input;
    input.pending = &container.selectedSendingFiles();
    input.pendingList = container.pendingSendList().get();
    input.directMessages = sender.value();
    input.modes = &container.chatState();
    input.onlineFingerprints = [devices = nearby.value()] { return devices->state().onlineFPs; };
    input.openWebShare = navigation.openWebShare;
    input.openSelectedFiles = navigation.openSelectedFiles;
    return new LocalChatPage(peer, std::move(services));
}

}  // namespace qm
