#pragma once

#include "core/foundation/result.h"
#include "ui/shell/shell_navigator.h"

#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace qm {

class SelectedReceivingFilesNotifier;
class ServerNotifier;
struct ReceiveSessionState;

// What the receive screens read, call and open. The navigator holds them: they pop themselves
// from it and the receive screen pushes the options screen onto it.
struct ReceivePageServices {
    ServerNotifier* server = nullptr;
    SelectedReceivingFilesNotifier* selection = nullptr;
    ShellNavigator* navigator = nullptr;
    // Pushes the progress screen of that receive session (no app bar, leaving cancels it).
    std::function<void(const QString& sessionId)> openProgressPage;
    // A folder chosen by the user, the picker opening in startFolder; none when it was cancelled.
    std::function<Result<std::optional<QString>>(QWidget* context, const QString& startFolder)> pickDirectory;
    std::function<void(const QUrl&)> openUrl;

    // The toolkit's folder dialog and the system's browser for the last two.
    static ReceivePageServices desktop(ServerNotifier& server, SelectedReceivingFilesNotifier& selection,
                                       ShellNavigator& navigator, std::function<void(const QString&)> openProgressPage);
};

// The screen on which the user answers an incoming transfer: who sends, what (files or a single
// text), and accept, decline, options, or copy and open a text. It answers the waiting request
// through the server's operations and then pops itself.
class ReceivePage : public QWidget, public BackHandler {
    Q_OBJECT
public:
    // Below this window height a message offer is laid out compactly.
    static constexpr int kCompactHeight = 600;
    // File offers list at most this many lines.
    static constexpr int kMaxShownFiles = 200;

    explicit ReceivePage(ReceivePageServices services, QWidget* parent = nullptr);

    // Back declines the request, then leaves.
    void handleBack() override;

    const std::optional<QString>& messageText() const { return messageText_; }
    bool messageIsLink() const { return messageIsLink_; }
    bool fullAddressShown() const { return fullAddressShown_; }
    bool isCompact() const;

    // The file text of an offer: the bare name of a single file, else numbered lines.
    static QString fileListText(const QStringList& fileNames);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void start();
    // The session this screen answers; null once it is gone, also when another one took its place.
    const ReceiveSessionState* session() const;
    void onServerChanged();
    void showTickedCount();
    void rebuild();
    QWidget* buildContent(const ReceiveSessionState& session);
    QWidget* buildSender(const ReceiveSessionState& session, QWidget* parent);
    QWidget* buildOffer(const ReceiveSessionState& session, QWidget* parent);
    QWidget* buildControls(const ReceiveSessionState& session, QWidget* parent);
    void updateAcceptEnabled();
    // The first button of the screen takes the keyboard focus.
    void focusFirstButton();
    // Says who offers what, once per offer, when the screen is shown.
    void announceOffer();
    void flipAddress();
    void showAddress();

    void accept();
    void decline();
    void copyMessage();
    void openLink();
    void closeMessage();
    void closeCanceled();
    void openOptions();
    void pop();

    ReceivePageServices services_;
    std::optional<QString> sessionId_;
    std::optional<QString> messageText_;
    bool messageIsLink_ = false;
    bool fullAddressShown_ = false;
    bool announceOffer_ = false;
    std::optional<QString> announcedSession_;

    // What the shown content was built from; a change rebuilds it.
    struct Shape {
        std::optional<QString> sessionId;
        int status = -1;
        bool compact = false;
        bool operator==(const Shape&) const = default;
    };
    Shape currentShape() const;
    Shape shape_;
    QVBoxLayout* layout_;
    QWidget* content_ = nullptr;
    QPointer<QPushButton> accept_;
    QPointer<QLabel> subtitle_;  // how many files the offer holds that are ticked
    QPointer<QToolButton> address_;
    QString senderIp_;
};

}  // namespace qm
