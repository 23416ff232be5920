// Dialogs stand apart from the cards behind them in both themes: they share the cards' colour,
// so their own edge has to show where they end.
#include "core/i18n/translations.h"
#include "support/contrast.h"
#include "support/theme_language_shots.h"
#include "ui/dialogs/confirm_dialog.h"
#include "ui/dialogs/connect_dialogs.h"
#include "ui/dialogs/notice_dialog.h"
#include "ui/dialogs/small_dialogs.h"
#include "ui/settings/choice_dialog.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace qm {
namespace {

// The weakest contrast against `fill` along the whole outermost ring of `picture`, the rounded
// corners (`corner` pixels of each end) left out.
double weakestEdge(const QImage& picture, const QColor& fill, int corner = 8) {
    const int w = picture.width();
    const int h = picture.height();
    double weakest = 21;
    const auto look = [&](int x, int y) { weakest = std::min(weakest, test::contrastRatio(picture.pixelColor(x, y), fill)); };
    for (int x = corner; x < w - corner; ++x) {
        look(x, 0);
        look(x, h - 1);
    }
    for (int y = corner; y < h - corner; ++y) {
        look(0, y);
        look(w - 1, y);
    }
    return weakest;
}

// The colour a dialog is filled with: that of a band under its top edge, inside its margin.
QColor dialogFill(const QImage& picture) {
    const QRect inside = picture.rect().adjusted(8, 8, -8, -8);
    return test::dominantColor(picture, QRect(inside.topLeft(), QSize(inside.width(), 4)));
}

// The weakest contrast of the dialog's outermost pixels against its fill.
double edgeContrast(QWidget& dialog) {
    const QImage picture = dialog.grab().toImage();
    return weakestEdge(picture, dialogFill(picture));
}

TEST(DialogEdge, ErrorBoxQuestionAndQrCodeShowTheirEdgeInEveryTheme) {
    const std::pair<const char*, std::function<std::unique_ptr<QWidget>()>> dialogs[] = {
        {"error box", [] { return std::make_unique<NoticeDialog>(QStringLiteral("Error"), QStringLiteral("The disk is full.")); }},
        {"question", [] { return std::make_unique<ConfirmDialog>(QStringLiteral("Allow clipboard sync?"), QString(), false); }},
        {"QR code", [] { return std::make_unique<QrDialog>(QStringLiteral("https://192.168.1.20:53317")); }},
    };
    for (const auto& [what, make] : dialogs) {
        test::inEveryTheme(make, [what](QWidget& dialog, const QString& theme) {
            EXPECT_GE(edgeContrast(dialog), 1.5) << what << ", " << theme.toStdString();
        });
    }
}

// The dialog laid over a card of its own colour, as it stands over the window's cards: what a
// person sees when the edge is missing.
QImage overACard(const QImage& dialog, const QColor& card) {
    constexpr int kMargin = 24;
    QImage scene(dialog.size() + QSize(2 * kMargin, 2 * kMargin), QImage::Format_RGB32);
    scene.fill(card);
    QPainter painter(&scene);
    painter.drawImage(QPoint(kMargin, kMargin), dialog);
    return scene;
}

// The QR code and the popups (theme choice, clipboard question, error box) in the light and the
// dark theme, English and Arabic: each in the window's language and direction, with an edge all
// round that sets it apart from the cards behind.
TEST(DialogScreenshots, TheQrCodeAndPopupsShowTheirEdgeInEveryThemeAndLanguage) {
    test::inEveryThemeAndLanguage([](const test::ThemeLanguage& shot) {
        const Strings& words = t();
        const QStringList themes{words.general.system(), words.general.light(), words.general.dark()};
        const std::pair<QString, std::function<std::unique_ptr<QDialog>()>> dialogs[] = {
            {QStringLiteral("qr"), [] { return std::make_unique<QrDialog>(QStringLiteral("https://192.168.1.20:53317")); }},
            {QStringLiteral("theme-choice"),
             [&] { return std::make_unique<ChoiceDialog>(words.settingsScreens.theme.chooseTheme(), themes, themes, 2); }},
            {QStringLiteral("clipboard-question"),
             [&] {
                 return std::make_unique<ConfirmDialog>(words.clipboardSync.requestTitle(QStringLiteral("Pixel 8")),
                                                        words.clipboardSync.requestText(), false, nullptr,
                                                        ConfirmLabels{words.general.notAllow(), words.general.allow()});
             }},
            {QStringLiteral("error"), [&] { return std::make_unique<ErrorDialog>(words.progressPage.diskFull()); }},
        };
        for (const auto& [name, make] : dialogs) {
            const std::unique_ptr<QDialog> dialog = make();
            dialog->show();
            test::settleForPicture();
            const QImage picture = dialog->grab().toImage().convertToFormat(QImage::Format_RGB32);
            const QColor fill = dialogFill(picture);
            test::keepPicture(overACard(picture, fill), QStringLiteral("dialog-%1-%2").arg(name, shot.tag()));
            EXPECT_GE(weakestEdge(picture, fill), 1.5) << name.toStdString();
            EXPECT_EQ(dialog->layoutDirection(), shot.locale == AppLocale::ar ? Qt::RightToLeft : Qt::LeftToRight)
                << name.toStdString();
        }
    });
}

}  // namespace
}  // namespace qm
