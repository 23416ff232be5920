/*
 * Tests the page that adds or edits a drive: its input checks, what it fills in by itself, the
 * names of its buttons, the connection test and saving. The backend is replaced by functions that
 * answer at once and note what they were sent, while connections go to the live WebDAV server. A
 * page first asks for the drive types and chooses one, which fills its fields, so tests wait for
 * chosenType() before they type. Saving then leaves its trace in sent_, in the finished signal and
 * in the stored drives and passwords.
 */
#include "drive_screens_fixture.h"

#include "core/i18n/translations.h"
#include "support/accessibility_check.h"
#include "support/qt_print.h"
#include "ui/drive/pan_create_or_edit_page.h"

#include <QAccessible>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include <functional>

namespace qm {
namespace {

using test::processEventsUntil;

// The backend functions below reach types_ and sent_ through this, so a page must not outlive the
// fixture; the tests keep their pages as local variables.
class PanCreateOrEditPageTest : public test::DriveScreensTest {
protected:
    // The backend offers two types: one with a default address, one without.
    DriveScreenServices editorServices() {
        // Works on a copy, so the replaced backend functions affect only the page that is given
        // it.
        DriveScreenServices s = services();
        s.backend.getPanList = [this] {
            return ready(RespOf<std::vector<PanInfo>>{Resp{}, types_});
        };
        // Notes the request first and then answers as a server would, with the stored drive. It is
        // always drive 9, so a drive saved as new is found under "uuid-9".
        s.backend.createUserPan = [this](const QString& name, const std::optional<QString>& pwd, qint64 panId,
                                         const QString& url, const QString& account) {
            sent_.push_back({name, pwd, panId, url, account});
            UserPanInfo stored = drive(9, QString());
            stored.customName = name;
            stored.serverUrl = url;
            stored.account = account;
            // Knows two types only: id 7 gives the first, and every other id the second.
            stored.pan = types_[panId == types_[0].id ? 0 : 1];
            return ready(RespOf<UserPanInfo>{Resp{}, stored});
        };
        // Answers with drive 1 whatever id was asked for, and takes over only the address. The
        // name, password and account can be checked in sent_ but not in the stored drive.
        s.backend.updateUserPan = [this](qint64, qint64 panId, const QString& name, const std::optional<QString>& pwd,
                                         const QString& url, const QString& account) {
            sent_.push_back({name, pwd, panId, url, account});
            UserPanInfo stored = drive(1, QString());
            stored.serverUrl = url;
            return ready(RespOf<UserPanInfo>{Resp{}, stored});
        };
        // The prefix makes an encrypted password recognisable: "abc" becomes "enc:abc", so a
        // password sent in the clear would not match.
        s.backend.encrypt = [](const QString& password) -> Result<QString> { return QStringLiteral("enc:") + password; };
        return s;
    }

    // One save as the backend received it. An empty pwd means that the password was kept out of
    // the request.
    struct Sent {
        QString name;
        std::optional<QString> pwd;
        qint64 panId;
        QString url;
        QString account;
    };

    std::vector<PanInfo> types_ = {
        PanInfo{7, QStringLiteral("Dav"), QStringLiteral("https://logo"), QStringLiteral("https://dav.example/")},
        PanInfo{8, QStringLiteral("Own server"), QStringLiteral("https://logo2"), std::nullopt}};
    std::vector<Sent> sent_;
};

// Each row but the last fails, and its toast names the first check that does. Blanks count as
// empty for the address and the password. The row with three empty fields asks for the address,
// which shows that it is checked before the account and the password. An empty toast marks the row
// that passes.
TEST_F(PanCreateOrEditPageTest, InputChecksInOrder) {
    const struct {
        bool typeChosen;
        const char* server;
        const char* account;
        const char* password;
        QString toast;
    } cases[] = {
        {false, "http://s", "a", "p", t().general.cloudProviderNotSelected()},
        {true, "  ", "a", "p", t().general.enterServerAddress()},
        {true, "http://s", "", "p", t().general.enterAccountName()},
        {true, "http://s", "a", " ", t().general.enterPassword()},
        {true, "", "", "", t().general.enterServerAddress()},
        {true, "http://s", "a", "p", QString()},
    };
    for (const auto& c : cases) {
        DriveScreenServices s = editorServices();
        // With the types refused nothing can be chosen, which is how the first row gets a page
        // without a type.
        if (!c.typeChosen) s.backend.getPanList = [] { return ready(RespOf<std::vector<PanInfo>>{Resp::failure(QStringLiteral("down")), std::nullopt}); };
        PanCreateOrEditPage page(s, std::nullopt, window_.get());
        // The short wait is meant to run out, since no type will come in that row, so its result
        // is not checked.
        page.show();
        // Once the types have been asked for (the first is then chosen, when they came).
        processEventsUntil([&] { return page.chosenType().has_value(); }, c.typeChosen ? 30000 : 300);
        // Filled in only now, as the choice of a type writes its own address and name into the
        // fields and would replace what was typed earlier.
        page.serverField()->setText(QString::fromLatin1(c.server));
        page.accountField()->setText(QString::fromLatin1(c.account));
        page.passwordField()->setText(QString::fromLatin1(c.password));
        EXPECT_EQ(page.checkInputValid(), c.toast.isEmpty()) << c.server << c.account << c.password;
        if (!c.toast.isEmpty()) {
            EXPECT_EQ(toast(), c.toast);
        }
        // The title bar's save checks the same way and sends nothing then.
        sent_.clear();
        page.barSaveButton()->click();
        EXPECT_EQ(sent_.size(), c.toast.isEmpty() ? 1u : 0u);
    }
}

TEST_F(PanCreateOrEditPageTest, AddModeTakesTheFirstTypeAndKeepsATypedName) {
    PanCreateOrEditPage page(editorServices(), std::nullopt, window_.get());
    ASSERT_TRUE(processEventsUntil([&] { return page.chosenType().has_value(); }));
    EXPECT_EQ(page.chosenType()->id, 7);
    EXPECT_EQ(page.serverField()->text(), QStringLiteral("https://dav.example/"));
    EXPECT_EQ(page.nameField()->text(), QStringLiteral("Dav"));
    // The second type is called "Own server" and has no address. Choosing it leaves the address
    // and the name that the first type filled in.
    page.selectPan(types_[1]);
    EXPECT_EQ(page.serverField()->text(), QStringLiteral("https://dav.example/"));
    EXPECT_EQ(page.nameField()->text(), QStringLiteral("Dav"));
}

TEST_F(PanCreateOrEditPageTest, EveryButtonAScreenReaderFindsHasAName) {
    PanCreateOrEditPage page(editorServices(), std::nullopt, window_.get());
    page.resize(window_->size());
    page.show();
    ASSERT_TRUE(processEventsUntil([&] { return page.chosenType().has_value(); }));
    // The name must be set before the walk, or the clear button would be hidden and left out.
    page.nameField()->setText(QStringLiteral("Mine"));  // a filled field shows its clear button
    ASSERT_TRUE(processEventsUntil([&] { return page.isVisible(); }));
    QStringList buttons;
    QStringList unnamed;
    // A std::function, because the walk calls itself. An invisible node is skipped with all that
    // lies below it, and the depth limit ends the walk should the tree lead back into itself.
    std::function<void(QAccessibleInterface*, int)> walk = [&](QAccessibleInterface* node, int depth) {
        if (!node || depth > 64 || node->state().invisible) return;
        if (node->role() == QAccessible::Button) {
            const QString name = node->text(QAccessible::Name);
            buttons << name;
            // A button without a name is listed by its class, so the failure says which kind to
            // look for; "?" stands for a node with no object behind it.
            if (name.trimmed().isEmpty()) unnamed << QString::fromLatin1(node->object() ? node->object()->metaObject()->className() : "?");
        }
        for (int i = 0; i < node->childCount(); ++i) walk(node->child(i), depth + 1);
    };
    walk(QAccessible::queryAccessibleInterface(&page), 0);
    EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join(QStringLiteral(", ")).toStdString();
    EXPECT_EQ(test::badlyNamedControls(&page), QStringList());
    // Shows that the walk really got down to the buttons inside the fields. Without it, a walk
    // that found nothing would pass the check for unnamed buttons.
    EXPECT_TRUE(buttons.contains(QStringLiteral("Clear"))) << buttons.join(QStringLiteral(", ")).toStdString();
}

TEST_F(PanCreateOrEditPageTest, SavingANewDriveStoresItAndItsPasswordSyncedOnlyWhenAsked) {
    PanCreateOrEditPage page(editorServices(), std::nullopt, window_.get());
    int finished = 0;
    // Counts the signal, so a save that ended twice would be noticed as well as one that never
    // did.
    QObject::connect(&page, &PanCreateOrEditPage::finished, [&finished] { ++finished; });
    ASSERT_TRUE(processEventsUntil([&] { return page.chosenType().has_value(); }));
    page.serverField()->setText(server_->url(QStringLiteral("digest")));
    page.accountField()->setText(QString::fromLatin1(test::ApacheDav::kUser));
    page.passwordField()->setText(password());
    page.saveButton()->click();
    ASSERT_TRUE(processEventsUntil([&] { return finished == 1; }));
    ASSERT_EQ(sent_.size(), 1u);
    // The sync switch is off, so the request goes without the password, which is kept only on this
    // side under the new drive's id.
    EXPECT_EQ(sent_[0].pwd, std::nullopt);
    EXPECT_EQ(sent_[0].panId, 7);
    EXPECT_EQ(drives_->getPanPass(QStringLiteral("uuid-9")), password());
    // The address and password were real, so the stored drive has to come online by itself after
    // the save.
    ASSERT_TRUE(processEventsUntil([&] {
        const UserPanStateRef state = drives_->getPanSate(QStringLiteral("uuid-9"));
        return state && state->state == PanConnectionState::online;
    }, 30000));

    // Turning the switch on announces the encryption at once, before anything is saved.
    page.syncSwitch()->setChecked(true);
    EXPECT_EQ(toast(), t().general.passwordWillEncryptAndSync());
    page.saveButton()->click();
    // Creating and updating both add to sent_, so the count holds whichever of the two this second
    // save uses.
    ASSERT_EQ(sent_.size(), 2u);
    EXPECT_EQ(sent_[1].pwd, QStringLiteral("enc:") + password());
}

TEST_F(PanCreateOrEditPageTest, EditingKeepsTheDrivesOwnAddressAndFillsTheLocalPassword) {
    UserPanInfo own = drive(1, QStringLiteral("digest"));
    // The type has a default address of its own, so the check below shows that the drive's address
    // wins over it.
    own.pan = types_[0];
    addDrives({{own, true}});
    PanCreateOrEditPage page(editorServices(), own, window_.get());
    ASSERT_TRUE(processEventsUntil([&] { return page.chosenType().has_value(); }));
    EXPECT_EQ(page.serverField()->text(), server_->url(QStringLiteral("digest")));
    EXPECT_EQ(page.passwordField()->text(), password());
    EXPECT_FALSE(page.syncSwitch()->isChecked());
    // The page for an existing drive has a delete button in its title bar.
    EXPECT_NE(page.barDeleteButton(), nullptr);

    // Test Connection with a wrong password reports the server's failure and stores nothing.
    page.passwordField()->setText(QStringLiteral("wrong"));
    page.testButton()->click();
    ASSERT_TRUE(processEventsUntil([] { return toast().startsWith(t().general.connectFailed()); }, 30000)) << toast().toStdString();
    // The wrong password was only tried out; the stored one must still be the one that works.
    EXPECT_EQ(drives_->getPanPass(own.uuid), password());
    page.passwordField()->setText(password());
    page.testButton()->click();
    EXPECT_TRUE(processEventsUntil([] { return toast() == t().general.connectSuccess(); }, 30000)) << toast().toStdString();

    // A drive without its own address shows its type's.
    UserPanInfo typed = own;
    // Without an address the drive falls back on that of types_[0], which it still carries.
    typed.serverUrl.reset();
    PanCreateOrEditPage second(editorServices(), typed, window_.get());
    ASSERT_TRUE(processEventsUntil([&] { return second.chosenType().has_value(); }));
    EXPECT_EQ(second.serverField()->text(), QStringLiteral("https://dav.example/"));
}

// An address typed with a space connects, and is saved as an address the drive's requests can use.
TEST_F(PanCreateOrEditPageTest, AnAddressTypedWithASpaceIsSavedEncodedAndConnects) {
    // The folder has to exist under its real name, with the space, for the connection test to
    // reach it.
    ASSERT_TRUE(server_->makeFolder(QStringLiteral("/John Doe")));
    PanCreateOrEditPage page(editorServices(), std::nullopt, window_.get());
    int finished = 0;
    QObject::connect(&page, &PanCreateOrEditPage::finished, [&finished] { ++finished; });
    ASSERT_TRUE(processEventsUntil([&] { return page.chosenType().has_value(); }));
    page.serverField()->setText(server_->url(QStringLiteral("digest")) + QStringLiteral("John Doe/"));
    page.accountField()->setText(QString::fromLatin1(test::ApacheDav::kUser));
    page.passwordField()->setText(password());
    page.testButton()->click();
    EXPECT_TRUE(processEventsUntil([] { return toast() == t().general.connectSuccess(); }, 30000)) << toast().toStdString();

    page.saveButton()->click();
    ASSERT_TRUE(processEventsUntil([&] { return finished == 1; }));
    ASSERT_EQ(sent_.size(), 1u);
    // The space typed above is stored as %20, so "John Doe/" is sent as "John%20Doe/" while the
    // rest of the address stays the same.
    EXPECT_EQ(sent_[0].url, server_->url(QStringLiteral("digest")) + QStringLiteral("John%20Doe/"));
    // Going online shows that the encoded address also works for the saved drive, and not just in
    // the connection test before.
    EXPECT_TRUE(processEventsUntil([&] {
        const UserPanStateRef state = drives_->getPanSate(QStringLiteral("uuid-9"));
        return state && state->state == PanConnectionState::online;
    }, 30000));
}

}  // namespace
}  // namespace qm
