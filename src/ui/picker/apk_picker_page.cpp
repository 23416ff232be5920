/*
 * Shows the provider's installed apps as rows and hands the picked one to the caller. The search
 * text and both filters are kept in the provider, not here: the controls send changes through
 * update, and the watch callback then sets the ticks and rebuilds the rows. Picking a row calls
 * addApp and then close, once in the page's life.
 */
#include "ui/picker/apk_picker_page.h"

#include "core/foundation/format_utils.h"
#include "core/i18n/text_arg.h"
#include "core/i18n/translations.h"
#include "ui/views/icons.h"
#include "ui/views/theme_colors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace qm {

ApkPickerPage::ApkPickerPage(ApkPickerServices services, QWidget* parent)
    : QWidget(parent), services_(std::move(services)), search_(new QLineEdit(this)), filters_(new QToolButton(this)),
      count_(new QLabel(this)), list_(new QListWidget(this)) {
    const Strings& strings = t();
    setAccessibleName(strings.apkPickerPage.title());
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(15, 10, 15, 10);
    auto* top = new QHBoxLayout;
    search_->setPlaceholderText(strings.apkPickerPage.search());
    search_->setAccessibleName(strings.apkPickerPage.search());
    search_->addAction(makeIcon(IconKind::web, themeColors(this).muted), QLineEdit::LeadingPosition);
    top->addWidget(search_, 1);
    filters_->setAccessibleName(strings.apkPickerPage.filters());
    filters_->setToolTip(strings.apkPickerPage.filters());
    filters_->setIcon(makeIcon(IconKind::settings, themeColors(this).onBackground));
    filters_->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(filters_);
    QAction* excludeSystem = menu->addAction(strings.apkPickerPage.excludeSystemApps());
    QAction* excludeUnlaunchable = menu->addAction(strings.apkPickerPage.excludeAppsWithoutLaunchIntent());
    for (QAction* action : {excludeSystem, excludeUnlaunchable}) action->setCheckable(true);
    filters_->setMenu(menu);
    top->addWidget(filters_);
    column->addLayout(top);
    column->addWidget(count_);
    list_->setAccessibleName(strings.apkPickerPage.title());
    list_->setWordWrap(true);
    column->addWidget(list_, 1);

    // The handlers below capture this pointer, not the page. It must not be null and has to stay
    // valid while the page's controls can fire.
    ApkProvider* apps = services_.apps;
    connect(search_, &QLineEdit::textChanged, this, [apps](const QString& text) {
        // The function gets the current parameters, changes one field and returns them, so a new
        // search keeps both filters.
        apps->update([&text](ApkProviderParam param) {
            param.query = text;
            return param;
        });
    });
    // triggered fires on a user's choice and not on setChecked, so tick can correct the marks
    // without flipping the parameter again.
    connect(excludeSystem, &QAction::triggered, this, [apps] {
        apps->update([](ApkProviderParam param) {
            param.includeSystemApps = !param.includeSystemApps;
            return param;
        });
    });
    connect(excludeUnlaunchable, &QAction::triggered, this, [apps] {
        apps->update([](ApkProviderParam param) {
            param.onlyAppsWithLaunchIntent = !param.onlyAppsWithLaunchIntent;
            return param;
        });
    });
    const auto tick = [apps, excludeSystem, excludeUnlaunchable] {
        // The menu says exclude while the parameter says include, so the mark is its opposite:
        // includeSystemApps false shows as ticked.
        excludeSystem->setChecked(!apps->state().includeSystemApps);
        excludeUnlaunchable->setChecked(apps->state().onlyAppsWithLaunchIntent);
    };
    // Sets the marks from the parameters the provider already holds.
    tick();
    apps->watch(this, [this, tick](const ApkProviderParam&) {
        tick();
        showApps();
    });
    // A click or Enter picks; some styles report a click as both, and only the first counts.
    const auto pick = [this](QListWidgetItem* item) {
        if (picked_) return;
        // Never reset, so a page serves a single pick.
        picked_ = true;
        // The row number is an index into shown_, because showApps fills both in the same order.
        // The copy stays valid even if a callback below leads to a refresh that replaces shown_.
        const InstalledApp app = shown_.at(static_cast<size_t>(list_->row(item)));
        if (services_.addApp) services_.addApp(app);
        // Comes last, as closing may destroy the page; no member is used after it.
        if (services_.close) services_.close();
    };
    connect(list_, &QListWidget::itemActivated, this, pick);
    connect(list_, &QListWidget::itemClicked, this, pick);
    showApps();
    // Waits for the event loop, so that the focus is set after the constructor's caller has had
    // its turn to show the page. With search_ as context, the call is dropped if the field is
    // gone.
    QTimer::singleShot(0, search_, [search = search_] { search->setFocus(); });
}

// Replaces shown_ and the rows together; changing one without the other would make a click pick
// the wrong app.
void ApkPickerPage::showApps() {
    shown_ = services_.apps->apps();
    count_->setText(t().apkPickerPage.apps(TextArg(static_cast<qint64>(shown_.size()))));
    list_->clear();
    const QIcon icon = makeIcon(IconKind::apk, themeColors(this).primary);
    for (const InstalledApp& app : shown_) {
        const std::optional<qint64> size = services_.apps->sizeOf(app.apkPath);
        // An unknown size or version leaves its part empty and the separator stays: with no size
        // and version 2.1, the second line reads " • v2.1".
        const QString sizeText = size ? asReadableFileSize(*size) : QString();
        const QString version = app.versionName ? QStringLiteral("v") + *app.versionName : QString();
        list_->addItem(new QListWidgetItem(icon, app.displayName + u'\n' + sizeText + QStringLiteral(" • ") + version + u'\n' +
                                                     app.packageName));
    }
}

}  // namespace qm
