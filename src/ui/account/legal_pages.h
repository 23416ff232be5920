#pragma once

#include "ui/account/account_screen_services.h"

#include <QUrl>
#include <QWidget>

#include <functional>

class QPushButton;
class QTextBrowser;

namespace qm {

class PersistenceService;

inline const QString kPrivacyAsset = QStringLiteral(":/assets/PRIVACY.md");
inline const QString kUserAgreementAsset = QStringLiteral(":/assets/user_agreement.md");

// A Markdown text of the program's assets, read-only and scrolling; its links lead nowhere unless
// `onLink` takes them.
class MarkdownView : public QWidget {
    Q_OBJECT
public:
    MarkdownView(const QString& asset, const QString& name, int textSize, QWidget* parent = nullptr);

    void setOnLink(std::function<void(const QUrl&)> onLink) { onLink_ = std::move(onLink); }
    // Shows each link as its plain text, for links that would lead nowhere.
    void showLinksAsText();
    QTextBrowser* browser() const { return browser_; }

private:
    QTextBrowser* browser_;
    QString markdown_;
    std::function<void(const QUrl&)> onLink_;
};

// The privacy terms, as read from the about page. Their link to the full privacy policy opens
// `privacyPolicyUrl` in the browser; without that address of the deployment it is plain text.
class UserPrivacy : public MarkdownView {
    Q_OBJECT
public:
    explicit UserPrivacy(const QUrl& privacyPolicyUrl, QWidget* parent = nullptr);
};

// The user agreement, as read from the about page. Its link to the privacy terms runs `openPrivacy`.
class UserAgreementPage : public MarkdownView {
    Q_OBJECT
public:
    explicit UserAgreementPage(std::function<void()> openPrivacy, QWidget* parent = nullptr);
};

void openUserPrivacy(const AccountScreenServices& services);
void openUserAgreementPage(const AccountScreenServices& services);
// The privacy policy web page. This build has no in-app web view: it opens in the browser.
void openPrivacyPage(const QUrl& address);

// The privacy terms to accept before the first start, with the link to the privacy policy.
class AgreementDialog : public QWidget {
    Q_OBJECT
public:
    AgreementDialog(QUrl privacyPolicyUrl, std::function<void()> onAgree, std::function<void()> onDisagree,
                    QWidget* parent = nullptr);

    MarkdownView* text() const { return text_; }
    QPushButton* agreeButton() const { return agree_; }
    QPushButton* disagreeButton() const { return disagree_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    MarkdownView* text_;
    QPushButton* agree_;
    QPushButton* disagree_;
};

// Whether the terms must be accepted before anything starts: on Android until they were.
bool agreementGateApplies(const PersistenceService& store);
// Shows only the agreement on `background` until the user chooses: accepting stores it and starts
// the program anew, declining quits without storing anything. Gives the exit code.
int runAgreementGate(PersistenceService& store, const QColor& background, const QUrl& privacyPolicyUrl);

}  // namespace qm
