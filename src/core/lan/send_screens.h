#pragma once

#include <QString>

namespace qm {

// The send and progress screens as a send session drives them. The real screens live in the user
// interface; tests drive a fake.
class SendScreens {
public:
    virtual ~SendScreens() = default;
    // The screen of a session waiting for the receiver.
    virtual void openSendPage(bool showAppBar, bool closeSessionOnClose, const QString& sessionId) = 0;
    // The progress screen of a session that uploads.
    virtual void openProgressPage(bool showAppBar, bool closeSessionOnClose, const QString& sessionId) = 0;
    // Pops every screen down to the home screen (desktop systems).
    virtual void popToRoot() = 0;
    // Pops the top screen (mobile systems).
    virtual void popTop() = 0;
};

}  // namespace qm
