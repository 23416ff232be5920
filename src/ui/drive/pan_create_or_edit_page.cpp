/*
 * Shows the form that adds or edits a drive and carries its values to the backend and the local
 * drive list. The constructor builds and prefills the controls, then loadTypes fetches the drive
 * types and selectPan makes one of them the chosen type. Testing and saving both start with
 * checkInputValid, which needs that chosen type, so neither gets further before a type is set. A
 * save goes to the backend first; the local list and password change after it succeeds, and
 * finished() then tells the owner to close the page.
 */
#include "ui/drive/pan_create_or_edit_page.h"

#include "core/drive/pan_state_notifier.h"
#include "core/drive/webdav_paths.h"
#include "core/i18n/text_direction.h"
#include "core/i18n/translations.h"
#include "ui/dialogs/notice_dialog.h"
#include "ui/drive/drive_widgets.h"
#include "ui/shell/pc_ui_state.h"
#include "ui/views/clear_button.h"
#include "ui/views/loading_overlay.h"
#include "ui/views/text_style.h"
#include "ui/views/theme_colors.h"
#include "ui/views/toast.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace qm {
namespace {

constexpr int kLabelWidth = 80;

// The hint doubles as the accessible name, because a placeholder disappears once something is
// typed.
QLineEdit* makeField(const QString& hint, QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setPlaceholderText(hint);
    field->setAccessibleName(hint);
    addNamedClearButton(field);
    return field;
}

QLabel* makeRowLabel(const QString& text, QWidget* buddy, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // One fixed width lines up the fields of all rows; longer translations wrap instead of
    // widening the column.
    label->setFixedWidth(kLabelWidth);
    label->setWordWrap(true);
    label->setBuddy(buddy);
    return label;
}

}  // namespace

// The fields are made in the initializer list with the page as parent, and the form layout later
// takes them over. drive_ is set before the body runs, as isEdit() depends on it.
PanCreateOrEditPage::PanCreateOrEditPage(DriveScreenServices services, std::optional<UserPanInfo> drive, QWidget* parent)
    : QWidget(parent),
      services_(std::move(services)),
      drive_(std::move(drive)),
      name_(makeField(t().general.enterPanName(), this)),
      server_(makeField(t().general.enterServerAddress(), this)),
      account_(makeField(t().general.enterAccountName(), this)),
      password_(makeField(t().general.enterPassword(), this)),
      passwordNote_(new QLabel(this)),
      sync_(new QCheckBox(t().general.passwordCloudSync(), this)) {
    const Strings& strings = t();
    const ThemeColors colors = themeColors(this);
    setObjectName(QStringLiteral("panCreateOrEditPage"));
    const QString title = isEdit() ? strings.driveScreens.editDrive() : strings.driveScreens.addDrive();
    setAccessibleName(title);
    setWindowTitle(title);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(16, 8, 8, 0);
    auto* heading = new QLabel(title, this);
    setTextStyle(heading, 16, QFont::DemiBold);
    bar->addWidget(heading, 1);
    if (isEdit()) {
        barDelete_ = makeDriveIconButton(IconKind::trash, withOpacity(colors.error, 0.8), strings.general.delete_(),
                                         [this] { deletePan(); }, this);
        bar->addWidget(barDelete_);
    }
    // This save runs without the veil, so the form stays usable while the request is under way.
    barSave_ = makeDriveIconButton(IconKind::check, colors.primary, strings.general.save(), [this] { save(false); }, this);
    bar->addWidget(barSave_);
    column->addLayout(bar);

    auto* scroll = new QScrollArea(this);
    // Only a frame around the controls, which Tab reaches and scrolls into view: no stop of its own.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* form = new QWidget(scroll);
    auto* rows = new QFormLayout(form);
    rows->setContentsMargins(16, 12, 16, 16);
    rows->setRowWrapPolicy(QFormLayout::DontWrapRows);
    rows->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    // An existing drive shows its type as plain text and leaves typeBox_ null; a new one gets a
    // box to choose from. Code that touches typeBox_ has to check for null.
    QWidget* provider = nullptr;
    if (isEdit()) {
        provider = new QLabel(drive_->pan.name, form);
    } else {
        typeBox_ = new QComboBox(form);
        typeBox_->setAccessibleName(strings.general.cloudProvider());
        // activated comes from the user's choice, not from setCurrentIndex, so the index that
        // selectPan sets does not call back into it. The range check covers a box and a types_
        // list that do not match.
        connect(typeBox_, &QComboBox::activated, this, [this](int index) {
            if (index >= 0 && index < static_cast<int>(types_.size())) selectPan(types_[static_cast<size_t>(index)]);
        });
        provider = typeBox_;
    }
    rows->addRow(makeRowLabel(strings.general.cloudProvider(), provider, form), provider);
    rows->addRow(makeRowLabel(strings.general.panName(), name_, form), name_);
    rows->addRow(makeRowLabel(strings.general.serverAddress(), server_, form), server_);
    rows->addRow(makeRowLabel(strings.general.accountName(), account_, form), account_);
    password_->setEchoMode(QLineEdit::Password);
    auto* passwordColumn = new QVBoxLayout;
    passwordColumn->setSpacing(2);
    passwordColumn->addWidget(password_);
    passwordNote_->setObjectName(QStringLiteral("passwordNote"));
    passwordNote_->setWordWrap(true);
    setTextStyle(passwordNote_, 11, QFont::Normal, withOpacity(colors.onBackground, 0.6));
    passwordColumn->addWidget(passwordNote_);
    rows->addRow(makeRowLabel(strings.general.password(), password_, form), passwordColumn);
    sync_->setAccessibleName(strings.general.passwordCloudSync());
    rows->addRow(sync_);
    connect(sync_, &QCheckBox::toggled, this, [this](bool on) {
        if (on) showToast(this, t().general.passwordWillEncryptAndSync());
        showPasswordNote();
    });
    test_ = makeTextButton(strings.general.testConnection(), form);
    saveButton_ = makeFilledButton(strings.general.save(), form);
    rows->addRow(makeButtonRow({test_, saveButton_}));
    connect(test_, &QPushButton::clicked, this, &PanCreateOrEditPage::testConnection);
    connect(saveButton_, &QPushButton::clicked, this, [this] { save(true); });
    scroll->setWidget(form);
    column->addWidget(scroll, 1);
    showPasswordNote();

    // Fills in what the drive already has; a drive without a custom name shows the name of its
    // type. The password follows in loadTypes.
    if (isEdit()) {
        server_->setText(drive_->effectiveServerUrl().value_or(QString()));
        account_->setText(drive_->account);
        name_->setText(drive_->customName.isEmpty() ? drive_->pan.name : drive_->customName);
    }
    // A zero timer runs once control is back in the event loop, after the constructor and its
    // caller are done. With the page as context, it is dropped if the page is deleted first.
    QTimer::singleShot(0, this, &PanCreateOrEditPage::loadTypes);
}

// Checks, tests and saves read the fields through this, so a value of spaces alone counts as empty
// and outer spaces are never sent, in the password either.
QString PanCreateOrEditPage::text(const QLineEdit* field) const { return field->text().trimmed(); }

// Typed as people write it ("…/files/John Doe/"); kept as an address the drive's requests can use.
QString PanCreateOrEditPage::address() const { return encodedDriveAddress(text(server_)); }

void PanCreateOrEditPage::showPasswordNote() {
    passwordNote_->setText(sync_->isChecked() ? t().general.passwordWillEncryptAndSync() : t().general.passwordWillEncryptOnly());
}

// Fetches the types, picks one and then fills in the stored password of an edited drive. Without a
// getPanList handler just the password step runs, and chosen_ stays empty.
void PanCreateOrEditPage::loadTypes() {
    const auto fillPassword = [this] {
        if (!isEdit()) return;
        // A drive with no stored password leaves the field empty, and checkInputValid then asks
        // for one.
        password_->setText(services_.drives->getPanPass(drive_->uuid).value_or(QString()));
    };
    if (!services_.backend.getPanList) return fillPassword();
    services_.backend.getPanList().then(this, [this, fillPassword](RespOf<std::vector<PanInfo>> answer) {
        if (answer.resp.isSuccess() && answer.value) {
            // Types go into the box in the order of types_, so a box index is also an index into
            // types_.
            types_ = std::move(*answer.value);
            if (typeBox_) {
                for (const PanInfo& type : types_) typeBox_->addItem(type.name);
            }
            // A new drive starts with the first type, which also fills in its name and, if the
            // type has one, its address.
            if (!isEdit() && !types_.empty()) selectPan(types_.front());
            if (isEdit()) {
                // The type's default address takes the place of the drive's own only when the
                // drive has none: editing keeps the server the drive was set up with.
                const QString own = server_->text();
                // The match is by id and sets chosen_. If no type matches, chosen_ stays empty and
                // checkInputValid refuses to test or save.
                for (const PanInfo& type : types_) {
                    if (type.id == drive_->pan.id) selectPan(type);
                }
                if (drive_->serverUrl) server_->setText(own);
            }
        }
        // Runs after a failed answer too, as the stored password does not depend on the list of
        // types.
        fillPassword();
    });
}

// Makes a copy of the type the chosen one and carries its defaults into the form. A type with an
// address replaces the server field, even one typed by hand, while a type without an address
// leaves it alone.
void PanCreateOrEditPage::selectPan(const PanInfo& type) {
    chosen_ = type;
    if (type.serverUrl) server_->setText(*type.serverUrl);
    // A name that is already there stays. Picking a type named "A" on an empty form fills in "A";
    // going on to "B" changes the address but keeps "A".
    if (name_->text().isEmpty()) name_->setText(type.name);
    if (typeBox_) {
        for (size_t i = 0; i < types_.size(); ++i) {
            // Brings the box in line when the type was chosen by code, as loadTypes does with the
            // first one.
            if (types_[i].id == type.id) typeBox_->setCurrentIndex(static_cast<int>(i));
        }
    }
}

// Tests type, address, account and password in that order and reports the first one missing. The
// drive's name is not checked, so it may be empty.
bool PanCreateOrEditPage::checkInputValid() {
    const Strings& strings = t();
    QString failure;
    if (!chosen_) failure = strings.general.cloudProviderNotSelected();
    else if (text(server_).isEmpty()) failure = strings.general.enterServerAddress();
    else if (text(account_).isEmpty()) failure = strings.general.enterAccountName();
    else if (text(password_).isEmpty()) failure = strings.general.enterPassword();
    if (failure.isEmpty()) return true;
    showToast(this, failure);
    return false;
}

void PanCreateOrEditPage::testConnection() {
    if (!checkInputValid()) return;
    // The overlay is held by QPointer, which turns null if the overlay is destroyed before the
    // answer arrives.
    const QPointer<LoadingOverlay> veil = LoadingOverlay::showOver(this, t().general.connecting());
    // The client is built from the fields as they stand, with an empty id, so a drive can be
    // tested before it is saved.
    const WebDavClient client({QString(), address(), text(account_), text(password_)}, services_.drives->connections().engine);
    client.isOnline(this, [this, veil](const PanResp& answer) {
        LoadingOverlay::dismiss(veil);
        showToast(this, answer.code == 0 ? t().general.connectSuccess() : t().general.connectFailed() + isolateValue(answer.msg));
    });
}

void PanCreateOrEditPage::save(bool withVeil) {
    // Both saves check the fields: an empty address, account or password is never stored.
    if (!checkInputValid()) return;
    // Without a veil the pointer is null, and the exits below pass it to dismiss all the same.
    const QPointer<LoadingOverlay> veil = withVeil ? LoadingOverlay::showOver(this, t().general.saving()) : nullptr;
    // The backend gets the password in encrypted form or not at all: synced stays empty unless the
    // box is ticked and an encrypt handler exists. A failed encryption ends the save before
    // anything is sent.
    std::optional<QString> synced;
    if (sync_->isChecked() && services_.backend.encrypt) {
        const Result<QString> encrypted = services_.backend.encrypt(text(password_));
        if (!encrypted) {
            LoadingOverlay::dismiss(veil);
            showToast(this, t().general.saveFailed() + isolateValue(encrypted.error().message));
            return;
        }
        synced = encrypted.value();
    }
    // Copied now, because the field can still be edited while the request runs; the password kept
    // here must be the one that was checked.
    const QString password = text(password_);
    const bool editing = isEdit();
    // Shared by creating and updating. A failed answer changes nothing locally and leaves the page
    // open with its input, so the user can try again.
    auto stored = [this, veil, password, editing](RespOf<UserPanInfo> answer) {
        LoadingOverlay::dismiss(veil);
        if (!answer.resp.isSuccess() || !answer.value) {
            showToast(this, t().general.saveFailed() + isolateValue(answer.resp.msg));
            return;
        }
        if (editing) {
            services_.drives->setPanPass(answer.value->uuid, password);
            services_.drives->updateUserPan(*answer.value);
        } else {
            // The uuid comes with the backend's answer, so before this point a new drive has no
            // key to keep its password under.
            services_.drives->addUserPan(*answer.value);
            services_.drives->setPanPass(answer.value->uuid, password);
        }
        // Shown on the window and not on the page, since finished() asks for the page to be
        // closed.
        showToast(window(), t().general.saveSuccess());
        emit finished();
    };
    if (editing) {
        // A missing handler ends the save here, and the veil has to come down because no answer
        // will do it. chosen_ can be dereferenced below because checkInputValid has passed.
        if (!services_.backend.updateUserPan) return LoadingOverlay::dismiss(veil);
        services_.backend.updateUserPan(drive_->id, chosen_->id, text(name_), synced, address(), text(account_))
            .then(this, stored);
    } else {
        if (!services_.backend.createUserPan) return LoadingOverlay::dismiss(veil);
        services_.backend.createUserPan(text(name_), synced, chosen_->id, address(), text(account_)).then(this, stored);
    }
}

// The backend deletes first. If it refuses, the local drive and the page stay as they are.
void PanCreateOrEditPage::deletePan() {
    if (!isEdit() || !services_.backend.deleteUserPan) return;
    services_.backend.deleteUserPan(drive_->id).then(this, [this](const Resp& answer) {
        if (!answer.isSuccess()) return;
        // The current drive is cleared before the list drops its entry, so the shell does not go
        // on pointing at a drive that is being removed.
        if (services_.pcUIState) services_.pcUIState->setCurrentUserPan(nullptr);
        services_.drives->deleteUserPan(*drive_);
        emit finished();
    });
}

}  // namespace qm
