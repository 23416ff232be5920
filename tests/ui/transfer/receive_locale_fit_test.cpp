// No text of the receive screens is cut off in any of the eight locales, at the default window and
// the smallest: an offer with its options, the rename and quick-action dialogs, the sender's
// cancel, and a link offer.
#include "receive_fixture.h"

#include "support/locale_fit.h"
#include "ui/transfer/file_name_input_dialog.h"
#include "ui/transfer/quick_actions_dialog.h"
#include "ui/transfer/receive_options_page.h"

#include <QLineEdit>
#include <QPushButton>

namespace qm::test {
namespace {

// Two callbacks act out the receive flows, and expectTextsFitInEveryLocale is given both together
// with two window sizes. Each callback resizes the window, makes an offer as a scripted sender,
// passes the window or dialog to check whenever new text has appeared, then ends the offer and
// waits for its curl request. The offer is ended inside the callback so that nothing of it is left
// waiting when the next run begins.
class ReceiveLocaleFit : public ReceiveScreensTest {};

TEST_F(ReceiveLocaleFit, EveryLocalesTextsFitTheirRoom) {
    const std::vector<OfferedFile> files = {
        {QStringLiteral("f1"), QStringLiteral("IMG_2024-06-01 beach.JPG"), QByteArray(2'400'000, 'x')},
        {QStringLiteral("f2"), QStringLiteral("docs/quarterly report with a rather long name.pdf"), QByteArray(880'000, 'p')},
    };
    // The ASSERT macros return from this lambda only, so a failed step ends this flow and not the
    // whole test.
    const auto offerAndOptions = [&](QSize window, const FitCheck& check) {
        window_->resize(window);
        auto sender = offer(files, QStringLiteral("Pixel 8"));
        ASSERT_NE(topButton("optionsButton"), nullptr);
        check(*window_);
        topButton("optionsButton")->click();
        auto* options = topPage()->findChild<ReceiveOptionsPage*>();
        ASSERT_NE(options, nullptr);
        check(*window_);
        options->editName(QStringLiteral("f1"));
        auto* rename = topDialog<FileNameInputDialog>();
        ASSERT_NE(rename, nullptr);
        // An absolute path is refused, which keeps the dialog open with its error message, a text
        // that a plain opening would not show.
        rename->field()->setText(QStringLiteral("/etc/evil"));
        rename->submit();  // refused: its message shows
        check(*rename);
        rename->reject();
        options->openQuickActions();
        auto* quick = topDialog<QuickActionsDialog>();
        ASSERT_NE(quick, nullptr);
        check(*quick);
        quick->reject();
        // The cancel arrives as a request of its own while the options page is still open, so the
        // wait below lets the window change before it is measured.
        auto cancel = curl({QStringLiteral("-X"), QStringLiteral("POST"),
                            url(ApiRoute::cancel, QStringLiteral("sessionId=") + session()->sessionId)});
        finish(*cancel);
        ASSERT_TRUE(processEventsUntil([&] { return topButton("closeButton") != nullptr; }));
        check(*window_);
        topButton("closeButton")->click();
        finish(*sender);
    };
    const auto linkOffer = [&](QSize window, const FitCheck& check) {
        window_->resize(window);
        const QString text = QStringLiteral("https://example.org/a?b=1");
        auto message = offer({{QStringLiteral("t1"), QStringLiteral("t1.txt"), text.toUtf8(), text}});
        check(*window_);
        // Going back answers the waiting offer, without which finish would have no reply to wait
        // for.
        navigator_->back();
        finish(*message);
    };
    expectTextsFitInEveryLocale({{"offer", offerAndOptions}, {"link offer", linkOffer}},
                                {kDefaultWindowSize, kMinimumWindowSize});
}

}  // namespace
}  // namespace qm::test
