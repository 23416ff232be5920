#pragma once

#include "core/lan/receive_screens.h"
#include "core/lan/send_screens.h"
#include "ui/transfer/transfer_services.h"

#include <QWidget>

#include <functional>

namespace qm {

// The transfer screens as the LAN layer drives them: each request pushes the page onto the
// shell's navigator or pops it. The services are read at each push, so they may come to exist
// after this object (the server is made on first use).
class TransferScreens : public ReceiveScreens, public SendScreens {
public:
    // Makes the receive screen of the open receive session; none when it cannot be made.
    using ReceivePageFactory = std::function<QWidget*()>;

    TransferScreens(std::function<TransferServices()> services, ReceivePageFactory receivePage);

    void openReceivePage() override;
    void openProgressPage(const QString& sessionId) override;
    void openSendPage(bool showAppBar, bool closeSessionOnClose, const QString& sessionId) override;
    void openProgressPage(bool showAppBar, bool closeSessionOnClose, const QString& sessionId) override;
    void popToRoot() override;
    void popTop() override;
    // On the progress screen of that session when one is open, else as a toast.
    void showSenderIdle(const QString& sessionId) override;

private:
    // A new receive session's screen first takes away a progress screen on top whose session is
    // gone (the sender cancelled it and the next offer replaced it): offers a peer repeats would
    // otherwise pile screens, each holding its file list, up under one another.
    void dropScreenOfEndedSession(ShellNavigator& navigator) const;

    std::function<TransferServices()> services_;
    ReceivePageFactory receivePage_;
};

}  // namespace qm
