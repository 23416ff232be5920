/*
 * Builds a scrolling settings column with two entries: a storage row that leads to the
 * configuration manager, and a switch for automatic downloads. The storage row is filled by an
 * asynchronous fetch, started on first show and again whenever the manager reports back. The
 * switch keeps no state of its own: clicks are turned into a request to the config provider, and
 * the provider's watch callback redraws it. The config provider must therefore be set before
 * construction.
 */
#include "ui/chat/file_helper_settings_page.h"

#include "core/account/user_config_provider.h"
#include "core/i18n/translations.h"
#include "ui/chat/chat_setting_page.h"
#include "ui/chat/settings_section.h"
#include "ui/views/theme_colors.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace qm {

FileHelperSettingsPage::FileHelperSettingsPage(StorageAccessServices services, QWidget* parent)
    : QWidget(parent), services_(std::move(services)) {
    const ThemeColors colors = themeColors(this);
    setObjectName(QStringLiteral("FileHelperSettingsPage"));
    const Strings& strings = t();
    setAccessibleName(strings.general.wanSettings());
    QVBoxLayout* column = settingsPageColumn(this, strings.settingsScreens.fileHelper.lead());
    QWidget* body = column->parentWidget();

    column->addWidget(settingsSectionTitle(IconKind::server, strings.settingsScreens.fileHelper.storage(), body));
    auto* chevron = new QLabel(body);
    chevron->setPixmap(iconPixmap(layoutDirection() == Qt::RightToLeft ? IconKind::arrowBack : IconKind::arrowForward,
                                  colors.muted, 18, devicePixelRatioF()));
    storage_ = new SettingTile(IconKind::cloud, colors.primary, strings.settingsScreens.storageAccess(),
                               strings.general.pleaseConfigureS3Storage(), chevron, body);
    storage_->setAccessibleName(strings.settingsScreens.storageAccess());
    connect(storage_, &QAbstractButton::clicked, this, &FileHelperSettingsPage::openStorageManager);
    column->addWidget(storage_);

    column->addWidget(settingsSectionTitle(IconKind::download, strings.settingsScreens.fileHelper.download(), body));
    autoDownload_ = new ToggleSwitch;
    autoDownload_->setFixedSize(48, 28);
    autoDownload_->setAccessibleName(strings.settingsScreens.autoDownload());
    autoDownload_->setAccessibleDescription(strings.settingsScreens.autoDownloadHint());
    auto* autoTile = new SettingTile(IconKind::download, colors.primary, strings.settingsScreens.autoDownload(),
                                     strings.settingsScreens.autoDownloadHint(), autoDownload_, body);
    autoTile->setAccessibleName(strings.settingsScreens.autoDownload());
    autoTile->setAccessibleDescription(strings.settingsScreens.autoDownloadHint());
    autoTile->setFocusPolicy(Qt::NoFocus);  // the switch is the row's one focus stop
    column->addWidget(autoTile);
    column->addStretch(1);

    // The switch shows the stored setting; a change is stored at the backend first.
    const auto change = [this] {
        // The wanted value comes from the stored setting, not from the switch, which a click may
        // already have flipped. With false stored, wanted is true, the switch goes back to false,
        // and it turns on once the provider reports the new state.
        const bool wanted = !services_.config->state().enableAutoDownload;
        showAutoDownload();
        services_.config->setAutoDownload(wanted);
    };
    connect(autoDownload_, &QAbstractButton::clicked, this, change);
    connect(autoTile, &QAbstractButton::clicked, this, change);
    services_.config->watch(this, [this](const UserConfig&) { showAutoDownload(); });
    showAutoDownload();
}

void FileHelperSettingsPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (fetchedOnce_) return;
    // Set before the request, so hiding and showing the page again while the answer is pending
    // starts no second fetch.
    fetchedOnce_ = true;
    fetchCurrent();
}

void FileHelperSettingsPage::fetchCurrent() {
    services_.current().then(this, [this](const RespOf<std::optional<StorageAccessConfig>>& answer) {
        // A failed answer or one without a value leaves current_ as it was, so the row is redrawn
        // with the last known configuration.
        if (answer.resp.isSuccess() && answer.value) current_ = *answer.value;
        showCurrent();
    });
}

void FileHelperSettingsPage::showCurrent() {
    // An id of -1 counts as no configuration, just like an empty current_.
    storage_->setSubtitle(current_ && current_->id != -1 ? storageConfigTitle(*current_)
                                                         : t().general.pleaseConfigureS3Storage());
}

void FileHelperSettingsPage::showAutoDownload() {
    // Blocks the switch's signals while the stored value is written into it, so a redraw can't be
    // taken for a user's change.
    const QSignalBlocker quiet(autoDownload_);
    autoDownload_->setChecked(services_.config->state().enableAutoDownload);
}

void FileHelperSettingsPage::openStorageManager() {
    // The manager page may call back after this page is destroyed, so the callback holds a guarded
    // pointer and then does nothing.
    const QPointer<FileHelperSettingsPage> alive(this);
    services_.push(new StorageAccessManagerPage(services_, [alive] {
        if (alive) alive->fetchCurrent();
    }), t().general.storageAccessManagement());
}

}  // namespace qm
