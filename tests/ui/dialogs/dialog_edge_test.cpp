// Dialogs stand apart from the cards behind them in both themes: they share the cards' colour,
// so their own edge has to show where they end.
#include "support/contrast.h"
#include "ui/dialogs/confirm_dialog.h"
#include "ui/dialogs/connect_dialogs.h"
#include "ui/dialogs/notice_dialog.h"

#include <QImage>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace qm {
namespace {

// The weakest contrast of the dialog's outermost pixels (the middle of each side) against its fill.
double edgeContrast(QWidget& dialog) {
    const QImage picture = dialog.grab().toImage();
    const QRect inside = picture.rect().adjusted(8, 8, -8, -8);
    const QColor fill = test::dominantColor(picture, QRect(inside.topLeft(), QSize(inside.width(), 4)));
    const int w = picture.width();
    const int h = picture.height();
    double weakest = 21;
    for (const QPoint at : {QPoint(w / 2, 0), QPoint(w / 2, h - 1), QPoint(0, h / 2), QPoint(w - 1, h / 2)}) {
        weakest = std::min(weakest, test::contrastRatio(picture.pixelColor(at), fill));
    }
    return weakest;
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

}  // namespace
}  // namespace qm
