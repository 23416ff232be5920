#pragma once

#include "core/foundation/logger_manager.h"
#include "core/foundation/notifier.h"
#include "core/foundation/platform.h"
#include "core/lan/lan_logs.h"
#include "core/net/security_context.h"
#include "ui/views/page_title.h"

#include <QStringList>
#include <QWidget>

#include <functional>
#include <vector>

namespace qm {

class LanLogNotifier;
class SecurityNotifier;

// What the debug screens read and call.
struct DebugScreenServices {
    QStringList appArguments;
    Platform platform = currentPlatform();
    LanLogNotifier* discoveryLogs = nullptr;
    LanLogNotifier* httpLogs = nullptr;
    SecurityNotifier* security = nullptr;
    // One multicast announcement of this device.
    std::function<void()> announce;
    // After the TLS identity was replaced: the running server still holds the old certificate.
    std::function<void()> identityReplaced;
    // The log files, or the failure's text.
    std::function<Result<std::vector<LogFile>>()> logFiles;
    // Opens the system file manager on the folder with the file selected.
    std::function<void(const QString& fileName, const QString& folder)> openFolder;
    std::function<void(QWidget* page, const PageTitle& title)> push;
    std::function<void(QWidget* anchor, const QString& text)> toast;
};

// Three facts about the running program and the way to the other debug screens.
class DebugPage : public QWidget {
    Q_OBJECT
public:
    explicit DebugPage(DebugScreenServices services, QWidget* parent = nullptr);

private:
    DebugScreenServices services_;
};

// The discovery or HTTP log as it grows; `announce` adds the discovery screen's button.
class LanLogPage : public QWidget {
    Q_OBJECT
public:
    LanLogPage(LanLogNotifier& log, const QString& title, std::function<void()> announce, QWidget* parent = nullptr);

    QStringList lines() const;

private:
    void showLines();

    LanLogNotifier& log_;
    QWidget* lines_;
};

// This device's TLS identity with the way to replace it.
class SecurityDebugPage : public QWidget {
    Q_OBJECT
public:
    explicit SecurityDebugPage(DebugScreenServices services, QWidget* parent = nullptr);

    QString shownFingerprint() const;
    void reset();

private:
    void showIdentity();

    DebugScreenServices services_;
    QWidget* entries_;
};

// The daily log files, newest listing last read first, each with the way to its folder.
class AppLogsPage : public QWidget {
    Q_OBJECT
public:
    explicit AppLogsPage(DebugScreenServices services, QWidget* parent = nullptr);

private:
    DebugScreenServices services_;
};

}  // namespace qm
