/*
 * Shows this device's data in a card that is rebuilt on changes, and renames the device. The name
 * row opens the rename page with the alias from the settings. Its save() closes the open screens,
 * then restarts the server, stores the name and starts a scan; a failed restart or store ends the
 * sequence with a message.
 */
#include "ui/settings/device_pages.h"

#include "core/i18n/translations.h"
#include "core/lan/server_notifier.h"
#include "core/settings/settings_notifier.h"
#include "ui/settings/entry_colors.h"
#include "ui/settings/entry_row.h"
#include "ui/settings/settings_widgets.h"
#include "ui/views/text_style.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace qm {
DeviceInfoPage::DeviceInfoPage(DeviceScreenServices services, QWidget* parent)
    : RebuildingView(parent), services_(std::move(services)) {
    // The device record is read, not watched: a rename or a new identity changes the settings
    // or is followed by them.
    rebuildOn(services_.settings);
    rebuildOn(services_.network);
    // Comes last: build() is an override that reads services_, so it cannot run from the base
    // class constructor.
    start();
}

// The order is the one in which build() creates the rows.
QList<EntryRow*> DeviceInfoPage::entries() const { return content()->findChildren<EntryRow*>(); }

QWidget* DeviceInfoPage::build(QWidget* parent) {
    const Strings& strings = t();
    setAccessibleName(strings.general.deviceInfo());
    const Device self = services_.self->state();
    QVBoxLayout* column = nullptr;
    QWidget* page = makeSettingsScroll(parent, column);
    QWidget* body = column->parentWidget();
    QWidget* card = makeHeaderedCard(IconKind::info, strings.general.deviceInfo(), body);
    const auto add = [card](EntryRow* row) { card->layout()->addWidget(row); };
    add(new EntryRow(IconKind::desktop, kEntryBlue, strings.general.deviceName(), self.alias,
                     [this] {
                         // Read at the tap, so the field starts from the alias stored at that
                         // moment, not from the one at the last rebuild.
                         const QString alias = services_.settings->state().alias;
                         if (services_.push) services_.push(new ChangeNamePage(services_, alias), [] { return t().general.modifyAlias(); });
                     },
                     card));
    // Several addresses stand one to a line; with none the value is empty.
    add(new EntryRow(IconKind::wifi, kEntryGreen, strings.general.localIp(), services_.network->state().localIps.join(u'\n'), {}, card));
    add(new EntryRow(IconKind::phone, kEntryOrange, strings.general.deviceModel(), self.deviceModel.value_or(QString()), {}, card));
    add(new EntryRow(IconKind::qrCode, kEntryPurple, strings.general.deviceId(), self.did.value_or(QString()), {}, card));
    column->addWidget(card);
    column->addStretch(1);
    return page;
}

// The field reads the member currentAlias_, not the parameter, which has been moved from by then.
// This needs currentAlias_ to stay declared before field_.
ChangeNamePage::ChangeNamePage(DeviceScreenServices services, QString currentAlias, QWidget* parent)
    : QWidget(parent), services_(std::move(services)), currentAlias_(std::move(currentAlias)),
      field_(new QLineEdit(currentAlias_, this)), save_(new QPushButton(t().general.save(), this)) {
    const Strings& strings = t();
    setAccessibleName(strings.general.modifyAlias());
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(16);
    field_->setPlaceholderText(strings.general.enterAlias());
    field_->setAccessibleName(strings.general.enterAlias());
    QFont font = field_->font();
    setDesignSize(font, 14);
    field_->setFont(font);
    column->addWidget(field_);
    save_->setDefault(true);
    column->addWidget(save_);
    column->addStretch(1);
    connect(save_, &QPushButton::clicked, this, &ChangeNamePage::save);
    // A page is no dialog: its default button does not take Enter, so the field hands it on.
    connect(field_, &QLineEdit::returnPressed, this, &ChangeNamePage::save);
    // Focus waits for the next turn of the event loop, because the page is not yet in its window
    // here. With the field as context, the call is dropped if the field is deleted first.
    QTimer::singleShot(0, field_, [field = field_] { field->setFocus(); });
}

void ChangeNamePage::save() {
    const QString alias = field_->text().trimmed();
    // Every screen above the root goes at once; the rest runs while the root is shown.
    DeviceScreenServices services = services_;
    // Compared before popToRoot(), which may delete this page; from there on only local values are
    // used.
    const bool changed = alias != currentAlias_;
    if (services.popToRoot) services.popToRoot();
    // An unchanged name, such as one with just blanks added around it, closes the screens without
    // restart, message or scan.
    if (!changed) return;
    const SettingsState settings = services.settings->state();
    const auto fail = [&services](const QString& error) {
        if (services.toast) services.toast(error);
    };
    if (services.server) {
        // The restart comes before storing, so a failed one leaves the stored alias as it was.
        // Port and encryption setting are carried over unchanged.
        const Result<std::optional<ServerState>> restarted = services.server->restartServer(alias, settings.port, settings.https);
        if (!restarted) return fail(restarted.error().message);
        if (*restarted) {
            if (const Status stored = services.settings->setAlias(alias); !stored.ok()) return fail(stored.error().message);
        }
    }
    if (services.toast) services.toast(t().general.saveSuccess());
    // Comes after the restart, so that the scan does not run ahead of the server's new name.
    if (services.startSmartScan) services.startSmartScan();
}

}  // namespace qm
