// The legal texts and the agreement that gates the first start on Android only.
#include "account_screens_fixture.h"

#include "core/settings/persistence_service.h"
#include "support/accessibility_check.h"
#include "ui/account/legal_pages.h"

#include <QDesktopServices>
#include <QPushButton>
#include <QTextBrowser>

namespace qm::test {
namespace {

using LegalPagesTest = AccountScreensTest;

TEST_F(LegalPagesTest, ThePagesShowTheirTextsUnderTheirTitles) {
    // Both openers share one signature, so a plain function pointer is enough to run the same
    // checks on each page.
    const struct Case {
        void (*open)(const AccountScreenServices&);
        QString title;
    } cases[] = {
        {openUserPrivacy, QStringLiteral("Privacy Policy")},
        {openUserAgreementPage, QStringLiteral("User Agreement")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        c.open(services());
        auto* view = top<MarkdownView>();
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->browser()->accessibleName(), c.title);
        const QString text = view->browser()->toPlainText();
        EXPECT_TRUE(text.startsWith(QStringLiteral("Quillmoss "))) << text.left(80).toStdString();
        EXPECT_FALSE(text.contains(u'#')) << "rendered, not shown as source";
        EXPECT_TRUE(badlyNamedControls(view).isEmpty()) << badlyNamedControls(view).join(u'\n').toStdString();
        // Back to the root, so that top() in the next round can only find the page opened there.
        navigator_->popToRoot();
    }
}

// Takes the web addresses the program hands to the desktop instead of a browser.
class OpenedAddresses : public QObject {
    Q_OBJECT
public:
    // Qt calls the handler by its name, so open has to be a slot and the class needs Q_OBJECT,
    // with the moc file included at the end. Only https addresses are taken; other schemes keep
    // their usual handling.
    OpenedAddresses() { QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "open"); }
    // The handler is registered for the whole process, so it is removed again for the tests that
    // follow.
    ~OpenedAddresses() override { QDesktopServices::unsetUrlHandler(QStringLiteral("https")); }
    QList<QUrl> opened;
public slots:
    void open(const QUrl& address) { opened << address; }
};

// Looks at the HTML the browser generates, where a link carries an href; the plain text would look
// the same with or without one.
bool hasLinks(const MarkdownView& view) { return view.browser()->toHtml().contains(QStringLiteral("href")); }

TEST_F(LegalPagesTest, EachPrivacyLinkLeadsSomewhereOrIsPlainText) {
    // Must exist before the first link is followed, or the address would go to the real desktop.
    OpenedAddresses browser;
    // The agreement's link to the privacy terms opens the privacy page.
    openUserAgreementPage(services());
    auto* agreement = top<MarkdownView>();
    ASSERT_NE(agreement, nullptr);
    ASSERT_TRUE(hasLinks(*agreement));
    // Emits the signal a click would send. The same target "privacy" is used on both pages, and
    // the page it comes from decides where it leads.
    emit agreement->browser()->anchorClicked(QUrl(QStringLiteral("privacy")));
    auto* privacy = top<MarkdownView>();
    // Had no page opened, top() would return the agreement again.
    ASSERT_NE(privacy, agreement);
    EXPECT_EQ(privacy->browser()->accessibleName(), QStringLiteral("Privacy Policy"));

    // The privacy page's link opens the deployment's privacy policy in the browser.
    ASSERT_TRUE(hasLinks(*privacy));
    emit privacy->browser()->anchorClicked(QUrl(QStringLiteral("privacy")));
    // Comparing the whole list also shows that the address was opened once and that the
    // agreement's link, followed earlier, opened none.
    EXPECT_EQ(browser.opened, QList<QUrl>{services().privacyPolicyUrl});
    navigator_->popToRoot();

    // Without that address the privacy texts show no link that would lead nowhere.
    AccountScreenServices withoutPolicy = services();
    // An empty QUrl means that there is no policy address.
    withoutPolicy.privacyPolicyUrl = QUrl();
    openUserPrivacy(withoutPolicy);
    privacy = top<MarkdownView>();
    ASSERT_NE(privacy, nullptr);
    EXPECT_FALSE(hasLinks(*privacy));
    EXPECT_TRUE(privacy->browser()->toPlainText().contains(QStringLiteral("The full privacy policy is on our web site.")));
    // The dialog builds its own text from the address, so it is checked apart from the page. It is
    // never shown and its callbacks do nothing, since only the text matters.
    const AgreementDialog dialog(QUrl(), [] {}, [] {});
    EXPECT_FALSE(hasLinks(*dialog.text()));
    navigator_->popToRoot();
}

TEST_F(LegalPagesTest, TheAgreementOffersItsChoicesAndIsNoGateOnThisSystem) {
    QStringList chosen;
    // Each callback adds its own word to chosen, which records which button ran what and in which
    // order.
    AgreementDialog dialog(QUrl(QStringLiteral("https://example.invalid/privacy")), [&] { chosen << QStringLiteral("agree"); },
                           [&] { chosen << QStringLiteral("disagree"); });
    dialog.resize(360, 600);
    dialog.show();
    EXPECT_TRUE(dialog.text()->browser()->toPlainText().contains(QStringLiteral("privacy policy")));
    EXPECT_EQ(dialog.agreeButton()->text(), QStringLiteral("Agree & Continue"));
    EXPECT_EQ(dialog.disagreeButton()->text(), QStringLiteral("Disagree"));
    EXPECT_TRUE(badlyNamedControls(&dialog).isEmpty()) << badlyNamedControls(&dialog).join(u'\n').toStdString();
    // Clicked in the opposite order to the callbacks' parameters, so swapped callbacks would show
    // in the list. The exact comparison also catches a callback that runs twice.
    dialog.disagreeButton()->click();
    dialog.agreeButton()->click();
    EXPECT_EQ(chosen, (QStringList{QStringLiteral("disagree"), QStringLiteral("agree")}));

    // Passes for an unset answer as well as for a stored false. With no agreement stored, the
    // result below cannot come from an earlier consent.
    EXPECT_NE(desk_->store().isAgreement(), std::optional<bool>(true));
    EXPECT_FALSE(agreementGateApplies(desk_->store())) << "only Android asks before the first start";
}

}  // namespace
}  // namespace qm::test

#include "legal_pages_test.moc"
