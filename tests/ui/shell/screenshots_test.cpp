// Pictures of the desktop shell for a person to look at: every tab, the drop panel, the default,
// smallest and largest window and every locale, mirrored in Arabic. Runs only when
// QM_SCREENSHOT_DIR names the folder to write them to (scripts/shell-screenshots.sh runs it under
// Xvfb, light and dark); otherwise skipped.
#include "core/i18n/app_locale.h"
#include "core/i18n/locale_settings.h"
#include "core/i18n/translation_provider.h"
#include "support/event_loop.h"
#include "ui/shell/pc_home_page.h"
#include "ui/shell/pc_ui_state.h"
#include "core/i18n/translations.h"
#include "ui/dialogs/confirm_dialog.h"
#include "ui/dialogs/connect_dialogs.h"
#include "ui/dialogs/small_dialogs.h"
#include "ui/theme/theme_style.h"
#include "ui/views/device_list_item.h"
#include "ui/views/device_views.h"
#include "ui/views/thumbnails.h"
#include "ui/window/window_dimensions_controller.h"
#include "ui/window/window_language.h"

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QPixmap>
#include <QUrl>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace qm {
namespace {

// Runs the event loop for about 350 ms whatever happens: the condition is the deadline itself, so
// no state of the window ends the wait early. Layouts, repaints and animations queued by a resize
// or a page change get that time before the picture is taken.
void settle() {
    QDeadlineTimer deadline(350);
    test::processEventsUntil([&] { return deadline.hasExpired(); }, 400);
}

// Unset and empty both mean light. Any other value means dark, even "0", because only emptiness is
// tested.
Brightness screenshotBrightness() {
    return qEnvironmentVariable("QM_SCREENSHOT_DARK").isEmpty() ? Brightness::light : Brightness::dark;
}

// Waits first, then draws the widget and its children into a pixmap, so other open windows do not
// appear in it. The folder must exist already, since saving a pixmap creates no directories. A
// failed write is reported with the picture's name and the test goes on to the next one.
void save(QWidget& widget, const QString& folder, const QString& name) {
    settle();
    EXPECT_TRUE(widget.grab().save(folder + u'/' + name + QStringLiteral(".png"))) << name.toStdString();
}

TEST(ShellScreenshots, EveryTabLocaleAndSize) {
    const QString folder = qEnvironmentVariable("QM_SCREENSHOT_DIR");
    if (folder.isEmpty()) GTEST_SKIP() << "QM_SCREENSHOT_DIR not set";
    QDir().mkpath(folder);
    LocaleSettings& locales = LocaleSettings::instance();
    TranslationProvider provider(locales);
    const WindowLanguage language(locales);
    // The theme is set on the application, not on one window, so it is done once and holds for the
    // shell of each locale.
    applyTheme(*qApp, getTheme(ColorMode::system, screenshotBrightness(), nullptr));

    for (const AppLocale locale : AppLocaleUtils::locales) {
        // Set before the shell is built, so its texts and direction start out in this language.
        locales.setLocale(locale);
        // Both notifiers are declared before the shell and so destroyed after it, which keeps them
        // alive for as long as the shell may use them.
        HomeTabNotifier homeTab;
        PCUIStateNotifier pcUIState;
        PCHomePage shell(homeTab, pcUIState, DesktopShellServices{});
        shell.resize(kDefaultWindowSize);
        shell.show();
        const QString tag = languageTag(locale);
        // Every tab in English and Arabic, also at the smallest window; the first tab elsewhere.
        const bool everyTab = locale == AppLocale::en || locale == AppLocale::ar;
        // English and Arabic give two sizes times three tabs, six pictures each; the other locales
        // give one.
        for (const QSize size : everyTab ? QList<QSize>{kDefaultWindowSize, kMinimumWindowSize} : QList<QSize>{kDefaultWindowSize}) {
            shell.resize(size);
            // Only the smallest size marks the name: with the tag "en", tab 2 becomes
            // shell-en-tab2 at the default size and shell-en-tab2-smallest at the minimum.
            const QString sized = size == kDefaultWindowSize ? QString() : QStringLiteral("-smallest");
            for (int page = 0; page < (everyTab ? 3 : 1); ++page) {
                shell.goToPage(page);
                save(shell, folder, QStringLiteral("shell-%1-tab%2%3").arg(tag).arg(page).arg(sized));
            }
        }
        // The loop can end on the last tab at the smallest size, so size and tab are put back
        // before the drop picture.
        shell.resize(kDefaultWindowSize);
        shell.goToPage(0);
        // The drag event keeps only a pointer to this data, so it must live until the event has
        // been delivered.
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(QDir::tempPath())});
        QDragEnterEvent enter(QPoint(400, 300), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        // Delivered directly and synchronously, with no real drag and no drop: the folder in the
        // event is only announced.
        QApplication::sendEvent(&shell, &enter);
        save(shell, folder, QStringLiteral("shell-%1-drop").arg(tag));
        // Ends the pretended drag before the English run goes on to its next picture.
        QDragLeaveEvent leave;
        QApplication::sendEvent(&shell, &leave);
        if (locale == AppLocale::en) {
            // An ordinary resize to a fixed size, so the picture does not depend on the screen or
            // the window manager.
            shell.resize(1920, 1050);
            save(shell, folder, QStringLiteral("shell-%1-maximised").arg(tag));
        }
    }
    // The settings object is shared by the whole process, so a later test would otherwise start in
    // the last locale of the list.
    locales.setLocale(AppLocale::en);
}

// Fixed answers that make the three device rows differ: d1 is the user's own device and online, d2
// is online with a clipboard setting, d3 is neither online nor given a setting.
class SampleServices : public DeviceListServices {
public:
    // An empty optional says that there is no setting, which is not the same as a setting of
    // false.
    std::optional<bool> clipboardSettingOf(const QString& did) const override {
        return did == QStringLiteral("d2") ? std::optional<bool>(true) : std::nullopt;
    }
    bool clipboardSyncSwitchedOn() const override { return true; }
    // The callback is dropped and an empty connection returned, so no change is ever reported.
    QMetaObject::Connection watchClipboardSettings(const QObject*, std::function<void()>) override { return {}; }
    // Answers before it returns, not later from the event loop.
    void isDeviceDidClipboardEnabled(const QString&, std::function<void(bool)> answer) override { answer(false); }
    QSet<QString> onlineFingerprints() const override { return {QStringLiteral("fp1"), QStringLiteral("fp2")}; }
    bool isMyDevice(const Device& device) const override { return device.did == QStringLiteral("d1"); }
    std::optional<Device> getParcelnetDevice(const QString&) const override { return std::nullopt; }
    void removeCloudDevice(const QString&) override {}
    Device thisDevice() const override { return {}; }
    // The callback is never called, so code that waits for this answer would wait for good.
    void enableClipboardSync(const Device&, const Device&, bool, std::function<void(bool)>) override {}
    void removeNearbyDevice(const Device&) override {}
    void removeByChatDevice(const Device&, bool) override {}
    void kickOffDevice(const QString&, std::function<void(KickOffAnswer)>) override {}
    std::optional<DeleteResult> showDeleteMsgAlertDialog(QWidget*, const QString&, bool) override { return std::nullopt; }
};

// Fills five fields and leaves the rest at their defaults. The alias comes before the did, and
// since all four parameters are strings, swapped arguments would still compile.
Device sampleDevice(const QString& alias, const QString& did, const QString& fingerprint, const QString& model) {
    Device device;
    device.did = did;
    device.alias = alias;
    device.fingerprint = fingerprint;
    device.ip = QStringLiteral("192.168.1.23");
    device.deviceModel = model;
    return device;
}

TEST(ShellScreenshots, DeviceItemsThumbnailsAndDialogs) {
    const QString folder = qEnvironmentVariable("QM_SCREENSHOT_DIR");
    if (folder.isEmpty()) GTEST_SKIP() << "QM_SCREENSHOT_DIR not set";
    QDir().mkpath(folder);
    applyTheme(*qApp, getTheme(ColorMode::system, screenshotBrightness(), nullptr));
    LocaleSettings& locales = LocaleSettings::instance();
    const WindowLanguage language(locales);
    // Outlives the list made in each round, whose rows are handed this object.
    SampleServices services;
    for (const AppLocale locale : {AppLocale::en, AppLocale::ar}) {
        locales.setLocale(locale);
        const QString tag = languageTag(locale);
        QWidget list;
        list.resize(340, 520);
        // The layout belongs to the list and makes the rows its children, so they are deleted with
        // it at the end of the round.
        auto* column = new QVBoxLayout(&list);
        column->setSpacing(8);
        // The alias is long on purpose for a list 340 pixels wide, to show how a row copes with a
        // name that may not fit.
        column->addWidget(new DeviceListItem(sampleDevice(QStringLiteral("My MacBook Pro with a rather long name"), QStringLiteral("d1"),
                                                          QStringLiteral("fp1"), QStringLiteral("macOS")),
                                             {}, QColor(0xFFC9C9C9u), QStringLiteral("Upload 3 files"), services));
        column->addWidget(new DeviceListItem(sampleDevice(QStringLiteral("Office PC"), QStringLiteral("d2"), QStringLiteral("fp2"),
                                                          QStringLiteral("Windows")),
                                             {}, std::nullopt, QStringLiteral("hello there, this is the newest message"), services));
        // Neither a colour nor a message is given, so this is the plainest form of the row.
        column->addWidget(new DeviceListItem(sampleDevice(QStringLiteral("Pixel"), QStringLiteral("d3"), QStringLiteral("fp3"),
                                                          QStringLiteral("Android")),
                                             {}, std::nullopt, std::nullopt, services));
        column->addWidget(new DeviceListTile(sampleDevice(QStringLiteral("Target laptop"), QStringLiteral("d4"), QStringLiteral("fp4"),
                                                          QStringLiteral("Linux"))));
        auto* thumbs = new QHBoxLayout;
        for (const FileType type : {FileType::image, FileType::video, FileType::pdf, FileType::text, FileType::apk, FileType::other})
            thumbs->addWidget(new FilePathThumbnail(std::nullopt, type));
        // Until this call the row of thumbnails has no owner; adding it hands the layout to the
        // column and its widgets to the list.
        column->addLayout(thumbs);
        // Takes up the spare height, so the rows stay together at the top.
        column->addStretch(1);
        list.show();
        save(list, folder, QStringLiteral("device-items-%1").arg(tag));

        // The dialogs are opened with show(), which returns at once, where exec() would block the
        // test until someone closed them. Each stays open until the round ends.
        MessageInputDialog input(QStringLiteral("A draft text"));
        input.show();
        save(input, folder, QStringLiteral("dialog-message-input-%1").arg(tag));
        ErrorDialog error(QStringLiteral("[500] The receiver could not save the file."));
        error.show();
        save(error, folder, QStringLiteral("dialog-error-%1").arg(tag));
        NotAvailableOnPlatformDialog unavailable({TargetPlatform::Android, TargetPlatform::Windows});
        unavailable.show();
        save(unavailable, folder, QStringLiteral("dialog-unavailable-%1").arg(tag));
        NoFilesDialog noFiles({});
        noFiles.show();
        save(noFiles, folder, QStringLiteral("dialog-no-files-%1").arg(tag));
        QrDialog qr(QStringLiteral("https://192.168.1.20:53317"));
        qr.show();
        save(qr, folder, QStringLiteral("dialog-qr-%1").arg(tag));
        // Translated at the time of the call, so it follows the locale set above, while the
        // literal texts stay English in the Arabic pictures too.
        ConfirmDialog question(t().general.requestClipboardSync(), QString(), false);
        question.show();
        save(question, folder, QStringLiteral("dialog-question-%1").arg(tag));
    }
    locales.setLocale(AppLocale::en);
}

}  // namespace
}  // namespace qm
