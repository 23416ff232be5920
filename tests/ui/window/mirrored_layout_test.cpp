// In Arabic the whole window mirrors: rows that paint themselves and the buttons of dialogs swap
// sides, and a value inside an Arabic text keeps its own order.
#include "core/i18n/locale_settings.h"
#include "core/i18n/text_direction.h"
#include "support/event_loop.h"
#include "ui/chat/settings_section.h"
#include "ui/dialogs/small_dialogs.h"
#include "ui/settings/entry_row.h"
#include "ui/settings/settings_widgets.h"
#include "ui/shell/shell_navigator.h"
#include "ui/theme/theme_style.h"
#include "ui/transfer/receive_file_list.h"
#include "ui/views/elided_label.h"
#include "ui/views/setting_tile.h"
#include "ui/views/theme_colors.h"
#include "ui/window/window_language.h"

#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

namespace qm {
namespace {

class MirroredLayout : public ::testing::Test {
protected:
    void TearDown() override { LocaleSettings::instance().setLocale(AppLocale::en); }

    LocaleSettings& locales_ = LocaleSettings::instance();
    WindowLanguage language_{locales_};
};

// How many pixels of the columns [from, to) are exactly `colour`.
int pixelsOf(const QImage& image, QRgb colour, int from, int to) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = from; x < to; ++x) count += image.pixel(x, y) == colour ? 1 : 0;
    }
    return count;
}

TEST_F(MirroredLayout, APaintedRowAndADialogsButtonsSwapSides) {
    applyTheme(*qApp, getTheme(ColorMode::blue, Brightness::light, nullptr));
    for (const AppLocale locale : {AppLocale::en, AppLocale::ar}) {
        SCOPED_TRACE(languageTag(locale).toStdString());
        locales_.setLocale(locale);
        const bool mirrored = locale == AppLocale::ar;

        ReceiveFileList list;
        list.resize(360, 120);
        FileDto file;
        file.id = QStringLiteral("f1");
        file.fileName = QStringLiteral("report.pdf");
        file.size = 16;
        list.files().setFiles({file});
        list.files().applySelection({{QStringLiteral("f1"), QStringLiteral("report.pdf")}});
        list.show();
        test::processEventsUntil([] { return false; }, 30);
        EXPECT_EQ(list.layoutDirection(), mirrored ? Qt::RightToLeft : Qt::LeftToRight);
        // The ticked box, filled in the primary colour, sits at the row's trailing end.
        const QImage row = list.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QRgb primary = themeColors(&list).primary.rgb();
        constexpr int kEnd = 36;
        const int left = pixelsOf(row, primary, 0, kEnd);
        const int right = pixelsOf(row, primary, row.width() - kEnd, row.width());
        EXPECT_GT(mirrored ? left : right, 50);
        EXPECT_EQ(mirrored ? right : left, 0);
        // And a tap there unticks it.
        const QRect item = list.visualRect(list.files().index(0));
        QString toggled;
        QObject::connect(&list, &ReceiveFileList::toggleRequested, [&toggled](const QString& id, bool) { toggled = id; });
        const QPointF at = ReceiveFileDelegate::checkRect(item, list.layoutDirection()).center();
        QMouseEvent release(QEvent::MouseButtonRelease, at, list.viewport()->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(list.viewport(), &release);
        EXPECT_EQ(toggled, QStringLiteral("f1"));
        // The size inside the Arabic state text stays "16 B".
        const QString state = list.files().index(0).data(ReceiveFileListModel::StateTextRole).toString();
        EXPECT_EQ(state.contains(QStringLiteral("\u206816 B\u2069")), mirrored) << state.toStdString();

        MessageInputDialog dialog(QStringLiteral("draft"));
        dialog.show();
        test::processEventsUntil([] { return false; }, 30);
        const int cancel = dialog.cancelButton()->mapTo(&dialog, QPoint(0, 0)).x();
        const int confirm = dialog.confirmButton()->mapTo(&dialog, QPoint(0, 0)).x();
        EXPECT_EQ(confirm < cancel, mirrored) << cancel << " " << confirm;
    }
}

// The first and last columns that hold a dark pixel.
std::pair<int, int> inkedColumns(const QImage& image) {
    int first = image.width();
    int last = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(image.pixel(x, y)) >= 128) continue;
            first = std::min(first, x);
            last = std::max(last, x);
        }
    }
    return {first, last};
}

// A card with a shadow paints its children through the effect, whose painter does not take the
// widget's direction by itself: a Latin name must still start at the leading edge.
TEST_F(MirroredLayout, ANameInsideACardWithAShadowStartsAtTheLeadingEdge) {
    for (const AppLocale locale : {AppLocale::en, AppLocale::ar}) {
        SCOPED_TRACE(languageTag(locale).toStdString());
        locales_.setLocale(locale);
        QWidget card;
        card.setStyleSheet(QStringLiteral("background: white; color: black;"));
        card.setGraphicsEffect(new QGraphicsDropShadowEffect(&card));
        auto* column = new QVBoxLayout(&card);
        auto* name = new ElidedLabel(QStringLiteral("Pixel 8"), &card);
        column->addWidget(name);
        card.resize(300, 40);
        card.show();
        test::processEventsUntil([] { return false; }, 30);
        const QImage picture = card.grab().toImage().convertToFormat(QImage::Format_RGB32);
        const auto [first, last] = inkedColumns(picture.copy(name->geometry()));
        ASSERT_LT(first, last);
        if (locale == AppLocale::ar) EXPECT_GT(first, name->width() / 2);
        else EXPECT_LT(last, name->width() / 2);
    }
}

// A label that shows only a value, or a value at its start, is aligned and read by the direction
// of the window, not by the value: an English message or a Latin name starts at the leading edge.
TEST_F(MirroredLayout, ALabelMadeOfAValueStartsAtTheLeadingEdge) {
    for (const AppLocale locale : {AppLocale::en, AppLocale::ar}) {
        SCOPED_TRACE(languageTag(locale).toStdString());
        locales_.setLocale(locale);
        ErrorDialog error(QStringLiteral("[500] disk full"));
        NotAvailableOnPlatformDialog unavailable({TargetPlatform::Android});
        QLabel name(isolateValue(u"Pixel 8"));
        name.setStyleSheet(QStringLiteral("background: white; color: black;"));
        name.resize(300, 40);
        for (QWidget* shown : {static_cast<QWidget*>(&error), static_cast<QWidget*>(&unavailable), static_cast<QWidget*>(&name)}) {
            shown->setStyleSheet(QStringLiteral("background: white; color: black;"));
            shown->show();
        }
        test::processEventsUntil([] { return false; }, 30);
        QLabel* line = unavailable.findChildren<QLabel*>().last();
        for (QLabel* label : {error.textLabel(), line, &name}) {
            SCOPED_TRACE(label->text().toStdString());
            const auto [first, last] = inkedColumns(label->grab().toImage().convertToFormat(QImage::Format_RGB32));
            ASSERT_LT(first, last);
            if (locale == AppLocale::ar) EXPECT_GT(first, label->width() / 2);
            else EXPECT_LT(last, label->width() / 2);
        }
    }
}

// A settings row keeps its title and subtitle at the leading edge also when they are written left
// to right, as English texts are.
TEST_F(MirroredLayout, ASettingRowsLeftToRightTextsStartAtTheLeadingEdge) {
    for (const AppLocale locale : {AppLocale::en, AppLocale::ar}) {
        SCOPED_TRACE(languageTag(locale).toStdString());
        locales_.setLocale(locale);
        SettingTile row(std::nullopt, Qt::black, QStringLiteral("Theme"), QStringLiteral("Light or dark"), nullptr);
        row.setStyleSheet(QStringLiteral("background: white; color: black;"));
        row.resize(360, 80);
        row.show();
        test::processEventsUntil([] { return false; }, 30);
        for (QLabel* label : {row.titleLabel(), row.subtitleLabel()}) {
            label->setStyleSheet(QStringLiteral("background: white; color: black;"));
            const auto [first, last] = inkedColumns(label->grab().toImage().convertToFormat(QImage::Format_RGB32));
            ASSERT_LT(first, last);
            if (locale == AppLocale::ar) EXPECT_GT(first, label->width() / 2);
            else EXPECT_LT(last, label->width() / 2);
        }
    }
}

// Section headings, lead lines and page titles whose text is written left to right keep to the
// leading edge of the window, also when the locale changes after they were made.
TEST_F(MirroredLayout, FixedHeadingsAndTitlesStartAtTheLeadingEdge) {
    struct Case {
        const char* screen;
        QString text;
        std::function<void(QWidget& host, const QString& text)> build;
    };
    const std::vector<Case> cases{
        {"settings section", QStringLiteral("Appearance"),
         [](QWidget& host, const QString& text) { host.layout()->addWidget(new SettingsSection(IconKind::image, text, &host)); }},
        {"settings lead line", QStringLiteral("Configure network connections and discovery"),
         [](QWidget& host, const QString& text) { host.layout()->addWidget(makeLeadLine(text, &host)); }},
        {"file helper section", QStringLiteral("Storage"),
         [](QWidget& host, const QString& text) { host.layout()->addWidget(settingsSectionTitle(IconKind::server, text, &host)); }},
        {"file helper intro", QStringLiteral("Configure wide-area transfer and storage"),
         [](QWidget& host, const QString& text) {
             auto* page = new QWidget(&host);
             settingsPageColumn(page, text);
             host.layout()->addWidget(page);
         }},
        {"about card", QStringLiteral("Links"),
         [](QWidget& host, const QString& text) { host.layout()->addWidget(makeHeaderedCard(IconKind::link, text, &host)); }},
        {"navigator bar", QStringLiteral("HTTP Logs"),
         [](QWidget& host, const QString& text) {
             auto* navigator = new ShellNavigator(new QWidget, &host);
             host.layout()->addWidget(navigator);
             navigator->push(new QWidget, text);
         }},
    };
    for (const AppLocale made : {AppLocale::en, AppLocale::ar}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.screen) + " made in " + languageTag(made).toStdString());
            locales_.setLocale(made);
            QWidget host;
            new QVBoxLayout(&host);
            c.build(host, c.text);
            host.resize(360, 400);
            host.show();
            QLabel* label = nullptr;
            for (QLabel* candidate : host.findChildren<QLabel*>()) {
                if (candidate->text() == c.text) label = candidate;
            }
            ASSERT_NE(label, nullptr);
            label->setStyleSheet(QStringLiteral("background: white; color: black;"));
            for (const AppLocale shown : {made, made == AppLocale::ar ? AppLocale::en : AppLocale::ar}) {
                SCOPED_TRACE("shown in " + languageTag(shown).toStdString());
                locales_.setLocale(shown);
                test::processEventsUntil([] { return false; }, 30);
                // The text is nearer the leading edge than the trailing one; a long one may pass the middle.
                const auto [first, last] = inkedColumns(label->grab().toImage().convertToFormat(QImage::Format_RGB32));
                ASSERT_LT(first, last);
                const int leftGap = first;
                const int rightGap = label->width() - 1 - last;
                if (shown == AppLocale::ar) EXPECT_LT(rightGap, leftGap);
                else EXPECT_LT(leftGap, rightGap);
            }
        }
    }
}

}  // namespace
}  // namespace qm
