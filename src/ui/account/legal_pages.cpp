/*
 * Shows the legal texts from Markdown assets and runs the consent gate that can precede the
 * program's start. `MarkdownView` never follows links itself: it hands them to a callback, and the
 * users of the view act only on the `privacy` target. The gate has its own window and event loop;
 * accepting stores the consent, launches a new process and quits this one.
 */
#include "ui/account/legal_pages.h"

#include "core/foundation/logger.h"
#include "core/foundation/platform.h"
#include "core/i18n/translations.h"
#include "core/settings/persistence_service.h"
#include "ui/account/account_form.h"
#include "ui/account/account_navigation.h"
#include "ui/views/asset_file.h"
#include "ui/dialogs/notice_dialog.h"
#include "ui/views/text_style.h"
#include "ui/views/theme_colors.h"

#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace qm {
namespace {

const Logger legalPagesLog(QStringLiteral("Agreement"));

// The one link target of the legal texts: the privacy terms, or the policy behind them.
const QString kPrivacyLink = QStringLiteral("privacy");

// Opens `address` when the privacy link is followed; without an address the link is plain text.
void linkToPrivacyPolicy(MarkdownView& view, const QUrl& address) {
    // Returns before a handler is set, so the view has neither clickable links nor a callback.
    if (address.isEmpty()) return view.showLinksAsText();
    view.setOnLink([address](const QUrl& link) {
        if (link.toString() == kPrivacyLink) openPrivacyPage(address);
    });
}

}  // namespace

MarkdownView::MarkdownView(const QString& asset, const QString& name, int textSize, QWidget* parent)
    : QWidget(parent), browser_(new QTextBrowser(this)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // Keeps the browser from navigating away from the text, while `anchorClicked` is still emitted
    // for the handler below.
    browser_->setOpenLinks(false);
    browser_->setFrameShape(QFrame::NoFrame);
    browser_->setAccessibleName(name);
    setTextStyle(browser_, textSize);
    browser_->document()->setDocumentMargin(16);
    // The source is kept because `showLinksAsText` renders it again with the links removed.
    markdown_ = QString::fromUtf8(readAssetFile(asset, legalPagesLog));
    browser_->setMarkdown(markdown_);
    connect(browser_, &QTextBrowser::anchorClicked, this, [this](const QUrl& link) {
        if (onLink_) onLink_(link);
    });
    column->addWidget(browser_);
}

void MarkdownView::showLinksAsText() {
    // Turns "[policy](privacy)" into "policy": the first group holds the label, and the target in
    // parentheses is dropped. A label containing a closing bracket, or a target containing a
    // closing parenthesis, is outside this simple pattern.
    static const QRegularExpression link(QStringLiteral(R"(\[([^\]]*)\]\([^)]*\))"));
    // Works on a copy, so `markdown_` keeps its links.
    browser_->setMarkdown(QString(markdown_).replace(link, QStringLiteral("\\1")));
}

UserPrivacy::UserPrivacy(const QUrl& privacyPolicyUrl, QWidget* parent)
    : MarkdownView(kPrivacyAsset, t().general.privacyPolicy(), 14, parent) {
    setObjectName(QStringLiteral("userPrivacy"));
    linkToPrivacyPolicy(*this, privacyPolicyUrl);
}

UserAgreementPage::UserAgreementPage(std::function<void()> openPrivacy, QWidget* parent)
    : MarkdownView(kUserAgreementAsset, t().general.userAgreement(), 14, parent) {
    setObjectName(QStringLiteral("userAgreementPage"));
    // The agreement links to the terms inside the program, so it runs a callback instead of
    // opening the web address. An empty callback makes the link do nothing.
    setOnLink([openPrivacy = std::move(openPrivacy)](const QUrl& link) {
        if (link.toString() == kPrivacyLink && openPrivacy) openPrivacy();
    });
}

void openUserPrivacy(const AccountScreenServices& services) {
    (void)pushAccountPage(services, new UserPrivacy(services.privacyPolicyUrl), t().general.privacyPolicy());
}

// The page's callback holds its own copy of `services`, as the link may be followed long after
// this call returned.
void openUserAgreementPage(const AccountScreenServices& services) {
    (void)pushAccountPage(services, new UserAgreementPage([services] { openUserPrivacy(services); }),
                          t().general.userAgreement());
}

void openPrivacyPage(const QUrl& address) {
    if (!QDesktopServices::openUrl(address)) legalPagesLog.warning(QStringLiteral("cannot open ") + address.toString());
}

AgreementDialog::AgreementDialog(QUrl privacyPolicyUrl, std::function<void()> onAgree, std::function<void()> onDisagree,
                                 QWidget* parent)
    : QWidget(parent), text_(new MarkdownView(kPrivacyAsset, t().general.warmReminder(), 12, this)) {
    const Strings& strings = t();
    setObjectName(QStringLiteral("agreementDialog"));
    setAccessibleName(strings.general.warmReminder());
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 16);
    column->setSpacing(12);
    auto* title = new QLabel(strings.general.warmReminder(), this);
    setTextStyle(title, 18, QFont::Bold);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    // Must come after `text_` has loaded its asset, because a missing address makes it render that
    // text again.
    linkToPrivacyPolicy(*text_, privacyPolicyUrl);
    column->addWidget(text_, 1);
    agree_ = makeWideButton(strings.general.agreeAndContinue(), this);
    disagree_ = makeTextButton(strings.general.disagree(), this);
    disagree_->setAccessibleName(disagree_->text());
    disagree_->setFocusPolicy(Qt::StrongFocus);
    disagree_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(agree_, &QPushButton::clicked, this, std::move(onAgree));
    connect(disagree_, &QPushButton::clicked, this, std::move(onDisagree));
    column->addWidget(agree_);
    column->addWidget(disagree_);
}

// Paints the rounded card by hand; the corners outside the 16 pixel radius keep showing the window
// behind.
void AgreementDialog::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(themeColors(this).background);
    painter.drawRoundedRect(rect(), 16, 16);
}

void AgreementDialog::resizeEvent(QResizeEvent* event) {
    // The height comes from the surrounding window, not from this widget, whose own size depends
    // on the text box. In the gate's window at 600 pixels high, the box gets 300. A dialog that is
    // itself the window is left to its layout.
    QWidget::resizeEvent(event);
    // The text box takes half the screen's height.
    if (const QWidget* screen = window(); screen && screen != this) text_->setFixedHeight(screen->height() / 2);
}

// An answer never stored and a stored false both count as not accepted; only a stored true lifts
// the gate. Other platforms skip it whatever is stored.
bool agreementGateApplies(const PersistenceService& store) {
    return checkPlatform({Platform::Android}) && store.isAgreement() != std::optional<bool>(true);
}

int runAgreementGate(PersistenceService& store, const QColor& background, const QUrl& privacyPolicyUrl) {
    QWidget window;
    window.setWindowTitle(t().appName());
    window.setAutoFillBackground(true);
    QPalette palette = window.palette();
    // Changes only the local copy; the window takes the colour with `setPalette` below.
    palette.setColor(QPalette::Window, background);
    window.setPalette(palette);
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(24, 24, 24, 24);
    // Holding `store` by reference works because the event loop runs inside this function, so the
    // reference outlives each click.
    const auto accept = [&store] {
        // A failed write is logged and does not stop the restart.
        if (const Status stored = store.setAgreement(); !stored.ok()) {
            legalPagesLog.warning(QStringLiteral("the agreement cannot be stored"), stored.error().message);
        }
        // Stored before the restart, so a failed restart still skips the gate next time.
        if (!QProcess::startDetached(QCoreApplication::applicationFilePath(), QCoreApplication::arguments().mid(1))) {
            legalPagesLog.warning(QStringLiteral("the program cannot start again"));
        }
        // Ends the event loop below even when the new process could not be started, so this
        // process does not go on past the gate.
        QCoreApplication::quit();
    };
    // The window owns the dialog and deletes it when this function returns. Declining only quits,
    // so the gate applies again at the next start.
    column->addWidget(new AgreementDialog(privacyPolicyUrl, accept, [] { QCoreApplication::quit(); }, &window), 0,
                      Qt::AlignCenter);
    window.resize(400, 600);
    window.show();
    // Blocks until one of the choices quits the loop, or the window is closed.
    return QApplication::exec();
}

}  // namespace qm
