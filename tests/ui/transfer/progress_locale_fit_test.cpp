// No text of a send's progress screen, its cancel sheet and the reason it ended is cut off in any
// of the eight locales, at the default window and the smallest.
#include "transfer_fixture.h"

#include "support/locale_fit.h"
#include "ui/transfer/cancel_session_dialog.h"
#include "ui/transfer/progress_page.h"

#include <QLabel>
#include <QPushButton>

namespace qm::test {
namespace {

class ProgressLocaleFit : public TransferScreensTest {};

TEST_F(ProgressLocaleFit, EveryLocalesTextsFitTheirRoom) {
    int opened = 0;
    const auto progress = [&](QSize window, const FitCheck& check) {
        const QString sessionId = QStringLiteral("local-%1").arg(++opened);
        ProgressPage* page = openSendingProgress(sessionId);
        ASSERT_NE(page, nullptr);
        QWidget& shown = *senderWindow_->window;
        shown.resize(window);
        check(shown);
        page->endButton()->click();
        auto* sheet = page->findChild<CancelSessionDialog*>();
        ASSERT_NE(sheet, nullptr);
        check(*sheet);
        sheet->continueButton()->click();
        page->detailsButton()->click();
        endWithErrors(sessionId);
        check(shown);
        sender_->closeSession(sessionId);
        // Why a receive ended, on the screen that is left of it.
        senderScreens_.showSenderIdle(sessionId);
        ASSERT_TRUE(page->endReasonLabel()->isVisibleTo(page));
        check(shown);
        senderWindow_->navigator->back();
    };
    expectTextsFitInEveryLocale({{"progress of a send", progress}}, {kDefaultWindowSize, kMinimumWindowSize});
}

}  // namespace
}  // namespace qm::test
