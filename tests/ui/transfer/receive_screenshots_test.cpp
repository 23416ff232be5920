// Pictures of the receive screens for a person to look at: the offer, its options, the rename and
// quick-action dialogs, a text offer and the sender's cancel, in English and Arabic, at the default
// and the smallest window. Runs only when QM_SCREENSHOT_DIR names the folder to write them to;
// otherwise skipped.
#include "core/i18n/locale_settings.h"
#include "receive_fixture.h"
#include "ui/transfer/file_name_input_dialog.h"
#include "ui/transfer/quick_actions_dialog.h"
#include "ui/transfer/receive_options_page.h"
#include "ui/window/window_dimensions_controller.h"
#include "ui/window/window_language.h"

#include <QLineEdit>
#include <QPushButton>

namespace qm::test {
namespace {

// Takes one three-file offer through its options, rename and quick-action dialogs to the sender's
// cancel, then shows a text offer, saving a picture at each stop. The whole walk repeats for two
// languages at two window sizes, so each round has to close what it opened before the next begins.
// Set-up and tear-down of the fixture run under the same environment check and so stay paired when
// the test is skipped.
class ReceiveScreenshots : public ReceiveScreensTest {
protected:
    void SetUp() override {
        if (qEnvironmentVariable("QM_SCREENSHOT_DIR").isEmpty()) GTEST_SKIP() << "QM_SCREENSHOT_DIR not set";
        ReceiveScreensTest::SetUp();
    }
    void TearDown() override {
        // The locale belongs to a process-wide instance. Setting it back here also covers a failed
        // ASSERT, which leaves the test body early.
        LocaleSettings::instance().setLocale(AppLocale::en);
        // Googletest runs TearDown after a skipped SetUp too, and then the base set-up has not
        // run, so there is nothing for its tear-down to undo.
        if (!qEnvironmentVariable("QM_SCREENSHOT_DIR").isEmpty()) ReceiveScreensTest::TearDown();
    }
};

TEST_F(ReceiveScreenshots, OfferOptionsAndDialogs) {
    LocaleSettings& locales = LocaleSettings::instance();
    const WindowLanguage language(locales);
    const std::vector<OfferedFile> files = {
        {QStringLiteral("f1"), QStringLiteral("IMG_2024-06-01 beach.JPG"), QByteArray(2'400'000, 'x')},
        {QStringLiteral("f2"), QStringLiteral("notes.txt"), "notes"},
        {QStringLiteral("f3"), QStringLiteral("docs/quarterly report with a rather long name.pdf"), QByteArray(880'000, 'p')},
    };
    for (const AppLocale locale : {AppLocale::en, AppLocale::ar}) {
        locales.setLocale(locale);
        for (const QSize size : {kDefaultWindowSize, kMinimumWindowSize}) {
            window_->resize(size);
            const QString name = languageTag(locale) + (size == kMinimumWindowSize ? QStringLiteral("-smallest") : QString());
            auto sender = offer(files, QStringLiteral("Pixel 8"));
            ASSERT_NE(topButton("optionsButton"), nullptr) << name.toStdString();
            saveScreen(*window_, QStringLiteral("receive-offer-") + name);

            topButton("optionsButton")->click();
            auto* options = topPage()->findChild<ReceiveOptionsPage*>();
            ASSERT_NE(options, nullptr);
            // One file is switched off so that the picture shows both kinds of row.
            options->setSelected(QStringLiteral("f2"), false);
            saveScreen(*window_, QStringLiteral("receive-options-") + name);
            options->editName(QStringLiteral("f1"));
            auto* rename = topDialog<FileNameInputDialog>();
            ASSERT_NE(rename, nullptr);
            // A name with slashes is submitted and the dialog pictured afterwards, so this step
            // relies on submit() leaving the dialog open. reject() then closes it.
            rename->field()->setText(QStringLiteral("/etc/evil"));
            rename->submit();
            saveScreen(*rename, QStringLiteral("receive-rename-") + name);
            rename->reject();
            options->openQuickActions();
            auto* quick = topDialog<QuickActionsDialog>();
            ASSERT_NE(quick, nullptr);
            quick->prefixField()->setText(QStringLiteral("img_"));
            saveScreen(*quick, QStringLiteral("receive-quick-actions-") + name);
            quick->reject();

            // The sender gives up while the options are open: the offer shows the notice.
            auto cancel = curl({QStringLiteral("-X"), QStringLiteral("POST"),
                                url(ApiRoute::cancel, QStringLiteral("sessionId=") + session()->sessionId)});
            finish(*cancel);
            // The cancel request being finished does not mean the window has caught up, so wait
            // for the close button before taking the picture.
            ASSERT_TRUE(processEventsUntil([&] { return topButton("closeButton") != nullptr; })) << name.toStdString();
            saveScreen(*window_, QStringLiteral("receive-canceled-") + name);
            topButton("closeButton")->click();
            finish(*sender);

            const QString text = QStringLiteral("https://example.org/a?b=1");
            auto message = offer({{QStringLiteral("t1"), QStringLiteral("t1.txt"), text.toUtf8(), text}});
            saveScreen(*window_, QStringLiteral("receive-link-") + name);
            // As with the files above, the screen is left first and the sender's request finished
            // after that.
            navigator_->back();
            finish(*message);
        }
    }
}

}  // namespace
}  // namespace qm::test
