// One conversation entry's view over the real timelines: which item it draws, on which side,
// the sending state with its resend, the gallery's pages, and its height for a width.
#include "ui/theme/theme_style.h"
#include "ui/chat/custom_device_message_widget.h"

#include "card_screenshots.h"
#include "chat_views_fixture.h"
#include "core/i18n/text_direction.h"
#include "core/i18n/translations.h"
#include "core/lan/send_outcome.h"
#include "support/theme_language_shots.h"
#include "ui/chat/custom_bubble.h"
#include "ui/chat/message_items.h"
#include "ui/chat/message_row_metrics.h"
#include "ui/preview/text_tile_preview_page.h"
#include "ui/views/elided_label.h"
#include "ui/views/kvo_dragable_widget.h"
#include "ui/views/theme_colors.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QVBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPdfWriter>
#include <QToolButton>
#include <QUrl>

#include <tuple>

namespace qm::test {
namespace {

using namespace Qt::StringLiterals;

class MessageWidgetTest : public ChatViewsTest {
protected:
    // Derives the side from the author's id, so a case picks it by the ChatUser it wraps: kMe
    // gives an own message, another id a peer's. The height is asked for 400 and set together with
    // that width; a test that changes the width or direction afterwards has to ask for the height
    // again.
    std::unique_ptr<CustomDeviceMessageWidget> viewOf(const UnifyMessage& message) {
        const bool mine = message.author().id == kMe.id;
        auto view = std::make_unique<CustomDeviceMessageWidget>(peerDevice(), kMe, message, mine, services);
        view->resize(400, view->heightForWidth(400));
        return view;
    }
    // Builds a new view over the newest entry at each call. Tests that wait for a status change
    // call it again instead of keeping an old view, so what they see comes from the entry as it is
    // now.
    std::unique_ptr<CustomDeviceMessageWidget> newestView() { return viewOf(newest()); }
};

TEST_F(MessageWidgetTest, ChoosesTheItemByKindAndStandsOnTheAuthorsSide) {
    using Kind = CustomDeviceMessageWidget::Kind;
    const QString png = makeFile(QStringLiteral("p.png"));
    // The kind does not follow the file type alone. A received video without a path is still a
    // video, while a GIF is typed as an image but expected as a plain file. An id other than kMe's
    // makes the message a peer's.
    const struct Case {
        UnifyMessage message;
        Kind kind;
        bool mine;
    } cases[] = {
        {UnifyMessage(kMe, ownText(QStringLiteral("t1"), QStringLiteral("hi"), 1)), Kind::text, true},
        {UnifyMessage(ChatUser{QStringLiteral("x"), {}}, peerText(QStringLiteral("t2"), QStringLiteral("yo"), 1)), Kind::text, false},
        {UnifyMessage(kMe, sentFile(QStringLiteral("s1"), QStringLiteral("p.png"), FileType::image, png)), Kind::image, true},
        {UnifyMessage(ChatUser{QStringLiteral("r1"), {}}, receivedFile(QStringLiteral("r1"), QStringLiteral("m.mp4"), FileType::video, std::nullopt)), Kind::video, false},
        {UnifyMessage(ChatUser{QStringLiteral("r2"), {}}, receivedFile(QStringLiteral("r2"), QStringLiteral("g.gif"), FileType::image, std::nullopt)), Kind::file, false},
        {UnifyMessage(kMe, sentFile(QStringLiteral("s2"), QStringLiteral("a.apk"), FileType::apk, std::nullopt)), Kind::file, true},
    };
    for (const Case& c : cases) {
        for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
            auto view = viewOf(c.message);
            view->setLayoutDirection(direction);
            // Sized again because viewOf laid the view out before the direction was set.
            view->resize(400, view->heightForWidth(400));
            view->show();
            EXPECT_EQ(view->kind(), c.kind) << c.message.getId().toStdString();
            const QRect item = view->dragSource()->geometry();
            const bool atRight = item.center().x() > view->width() / 2;
            // The inequality works as an exclusive or: right-to-left flips the side. An own
            // message is right in left-to-right (true != false) and left in right-to-left (true !=
            // true gives false); a peer's message is the mirror of both.
            EXPECT_EQ(atRight, c.mine != (direction == Qt::RightToLeft)) << c.message.getId().toStdString();
            EXPECT_LE(item.width(), maxBubbleWidth(400));
            // Not each kind has to draw a bubble, so these checks run when there is one. The
            // bubble's own idea of its side must agree with where the item was really laid out.
            if (CustomBubble* bubble = view->bubble()) {
                EXPECT_EQ(bubble->isMine(), c.mine);
                // The free strip is on the author's edge of the screen.
                EXPECT_EQ(bool(bubble->alignment() & Qt::AlignRight), atRight);
            }
        }
    }
}

TEST_F(MessageWidgetTest, OwnTextsShowTheirStateAndAPeersFailedTextNoRetry) {
    // The last argument of ownText and peerText is the status: -1 is failed and gives the retry
    // button, 0 is sending and gives the dots, 1 is delivered and gives neither. The peer's text
    // is also -1, which shows that the button depends on authorship as well as on the status.
    const struct Case {
        UnifyMessage message;
        bool retry;
        bool sending;
    } cases[] = {
        {UnifyMessage(kMe, ownText(QStringLiteral("a"), QStringLiteral("a"), -1)), true, false},
        {UnifyMessage(kMe, ownText(QStringLiteral("b"), QStringLiteral("b"), 0)), false, true},
        {UnifyMessage(kMe, ownText(QStringLiteral("c"), QStringLiteral("c"), 1)), false, false},
        {UnifyMessage(ChatUser{QStringLiteral("x"), {}}, peerText(QStringLiteral("d"), QStringLiteral("d"), -1)), false, false},
    };
    for (const Case& c : cases) {
        auto view = viewOf(c.message);
        EXPECT_EQ(view->retryButton() != nullptr, c.retry) << c.message.getId().toStdString();
        EXPECT_EQ(view->sendingIndicator() != nullptr, c.sending) << c.message.getId().toStdString();
        if (view->retryButton()) {
            EXPECT_EQ(view->retryButton()->toolTip(), QStringLiteral("Send failed. Tap to retry"));
            // The button must be reachable with the Tab key and not by the mouse alone. The policy
            // is a set of bits, so the Tab bit is tested instead of comparing the whole value.
            EXPECT_TRUE(view->retryButton()->focusPolicy() & Qt::TabFocus);
        }
    }
}

TEST_F(MessageWidgetTest, OwnFilesSayHowTheirSendingEndedBelowTheItem) {
    const QString png = makeFile(QStringLiteral("n.png"));
    for (const SendOutcome outcome : {SendOutcome::sent, SendOutcome::cancelled, SendOutcome::failed, SendOutcome::skipped}) {
        // One image with a file on disk and one plain file without a path, so the label is checked
        // under two kinds of item. The empty path is spelled as std::optional<QString> because
        // both tuples in the braced list must have the same type.
        for (const auto& [name, type, path] : {std::tuple{QStringLiteral("n.png"), FileType::image, std::optional(png)},
                                               std::tuple{QStringLiteral("n.bin"), FileType::other, std::optional<QString>()}}) {
            SendHistoryEntry entry = sentFile(QStringLiteral("s-") + name, name, type, path);
            // sentFile takes no outcome, so it is set on the entry before the entry is wrapped in
            // a message.
            entry.outcome = outcome;
            for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
                auto view = viewOf(UnifyMessage(kMe, entry));
                view->setLayoutDirection(direction);
                view->resize(400, view->heightForWidth(400));
                view->show();
                QLabel* label = view->outcomeLabel();
                ASSERT_NE(label, nullptr) << name.toStdString();
                // Spoken with the file's name before how it ended.
                EXPECT_TRUE(view->accessibleName().contains(name)) << view->accessibleName().toStdString();
                EXPECT_TRUE(view->accessibleName().endsWith(UnifyMessage(kMe, entry).msgDescription()));
                const bool sent = outcome == SendOutcome::sent;
                // The sent wording comes straight from the translations; the three other outcomes
                // share their wording with sendOutcomeLabel.
                EXPECT_EQ(label->text(), sent ? t().sendHistory.sent() : sendOutcomeLabel(outcome));
                EXPECT_FALSE(label->text().isEmpty());
                // Only a file that did not arrive is drawn as an error.
                EXPECT_EQ(label->palette().color(QPalette::WindowText) == themeColors(view.get()).error, !sent);
                // Under the item, whole, on the author's side.
                const QRect item = view->dragSource()->geometry();
                // QRect::bottom() is the last row inside the rectangle, top + height - 1. An item
                // at top 0 with height 40 has bottom 39, so a label at 39 or lower passes.
                EXPECT_GE(label->geometry().top(), item.bottom());
                EXPECT_LE(label->geometry().bottom(), view->height());
                // At least the size hint's width means that the wording is not clipped.
                EXPECT_GE(label->width(), label->sizeHint().width());
                EXPECT_EQ(label->geometry().center().x() > view->width() / 2, direction == Qt::LeftToRight);
            }
        }
    }
}

// Counts the red pixels of `area` in a picture of `widget`: pixels whose red stands well above
// their green and blue, as the error colour's do in both themes and no text or surface colour's.
int redPixels(const QImage& picture, const QRect& area) {
    // A grabbed picture is measured in device pixels while the area comes in widget coordinates,
    // so the area is scaled first. At a ratio of 2, an area at (10, 5) sized 30 by 8 becomes one
    // at (20, 10) sized 60 by 16.
    const qreal scale = picture.devicePixelRatio();
    const QRect scaled(QPoint(qRound(area.left() * scale), qRound(area.top() * scale)), area.size() * scale);
    int red = 0;
    // Both loops include their end, since bottom() and right() are the last row and column inside
    // the rectangle.
    for (int y = scaled.top(); y <= scaled.bottom(); ++y) {
        for (int x = scaled.left(); x <= scaled.right(); ++x) {
            const QColor pixel = picture.pixelColor(x, y);
            // Red must lead both other channels by more than 50. A pixel of (200, 60, 60) counts,
            // as 200 > 110; one of (120, 80, 80) does not, as 120 < 130. Greys have equal channels
            // and never count.
            if (pixel.red() > pixel.green() + 50 && pixel.red() > pixel.blue() + 50) ++red;
        }
    }
    return red;
}

// Takes a fresh picture of the widget, so the area has to be in that widget's own coordinates and
// not in those of a child.
int redPixels(QWidget& widget, const QRect& area) { return redPixels(widget.grab().toImage(), area); }

// What the eye sees, in the light and the dark theme: a file that did not arrive says so in red,
// a sent one does not.
TEST_F(MessageWidgetTest, AFileThatDidNotArriveReadsInRedInBothThemes) {
    // The theme is applied to the whole application, so the palette and style sheet are kept here
    // and put back after the loop; otherwise later tests in the same process would run in the last
    // theme.
    const QPalette palette = QApplication::palette();
    const QString sheet = qApp->styleSheet();
    for (const bool dark : {false, true}) {
        applyTheme(*qApp, getTheme(ColorMode::system, dark ? Brightness::dark : Brightness::light, nullptr));
        for (const SendOutcome outcome : {SendOutcome::sent, SendOutcome::cancelled, SendOutcome::failed, SendOutcome::skipped}) {
            SendHistoryEntry entry = sentFile(QStringLiteral("r-%1").arg(static_cast<int>(outcome)), QStringLiteral("red.bin"),
                                              FileType::other, std::nullopt);
            entry.outcome = outcome;
            QWidget page;
            auto* column = new QVBoxLayout(&page);
            // The view is a child of the page, which lives on the stack and deletes it at the end
            // of each round. Side and message are given directly here instead of through viewOf,
            // because the view needs a parent to be drawn on the themed page.
            auto* view = new CustomDeviceMessageWidget(peerDevice(), kMe, UnifyMessage(kMe, entry), true, services, &page);
            view->setMinimumHeight(view->heightForWidth(400));
            column->addWidget(view);
            // The 40 extra pixels leave room for the margins the column puts around the view.
            page.resize(400, view->heightForWidth(400) + 40);
            page.show();
            ASSERT_TRUE(processEventsUntil([&page] { return page.isVisible(); }));
            QLabel* label = view->outcomeLabel();
            ASSERT_NE(label, nullptr);
            // The label sits deeper in the tree, so its corner is mapped to the page, the widget
            // being grabbed. The label's own geometry() is relative to its direct parent and would
            // point at the wrong place.
            const QRect text(label->mapTo(&page, QPoint(0, 0)), label->size());
            const int red = redPixels(page, text);
            const std::string what = label->text().toStdString() + (dark ? " dark" : " light");
            // The sent label must have no red pixel at all. For the others the bound is a low
            // floor, because the exact count changes with the wording, the font and its smoothing.
            if (outcome == SendOutcome::sent) EXPECT_EQ(red, 0) << what;
            else EXPECT_GE(red, 10) << what;
        }
    }
    QApplication::setPalette(palette);
    qApp->setStyleSheet(sheet);
}

// Pictures for a person to look at: a sent file the receiver cancelled, on the sender's side, in the
// light and the dark theme, English and Arabic. Runs only when QM_SCREENSHOT_DIR names a folder.
TEST_F(MessageWidgetTest, CancelledSendScreenshots) {
    const QString folder = qEnvironmentVariable("QM_SCREENSHOT_DIR");
    // The skip returns from the test at once, so the theme is not touched and no file is written
    // in an ordinary run.
    if (folder.isEmpty()) GTEST_SKIP() << "QM_SCREENSHOT_DIR not set";
    QDir().mkpath(folder);
    const QPalette palette = QApplication::palette();
    const QString sheet = qApp->styleSheet();
    for (const bool dark : {false, true}) {
        applyTheme(*qApp, getTheme(ColorMode::system, dark ? Brightness::dark : Brightness::light, nullptr));
        for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
            QWidget page;
            // Set on the page, from which the views created below inherit it.
            page.setLayoutDirection(direction);
            auto* column = new QVBoxLayout(&page);
            int index = 0;
            for (const SendOutcome outcome : {SendOutcome::sent, SendOutcome::cancelled}) {
                ++index;
                SendHistoryEntry entry = sentFile(QStringLiteral("s%1").arg(index), QStringLiteral("big-%1.bin").arg(index),
                                                  FileType::other, std::nullopt);
                entry.outcome = outcome;
                auto* view = new CustomDeviceMessageWidget(peerDevice(), kMe, UnifyMessage(kMe, entry), true, services, &page);
                view->setMinimumHeight(view->heightForWidth(400));
                column->addWidget(view);
            }
            // The stretch takes up the spare height, so the two views stay together at the top of
            // the 300 pixel page.
            column->addStretch();
            page.resize(400, 300);
            page.show();
            // The condition is never true, so this handles events until the limit of 300 is used
            // up, giving the page time to be painted before the grab. Its result is ignored
            // because running out is the expected end.
            processEventsUntil([] { return false; }, 300);
            // Direction and theme are both part of the name, which keeps the four pictures apart:
            // the first is point1-cancelled-send-en-light.png.
            const QString name = QStringLiteral("point1-cancelled-send-%1-%2.png")
                                     .arg(direction == Qt::LeftToRight ? u"en"_s : u"rtl"_s, dark ? u"dark"_s : u"light"_s);
            // A picture that cannot be written fails the test instead of being missed silently.
            EXPECT_TRUE(page.grab().save(folder + u'/' + name));
        }
    }
    QApplication::setPalette(palette);
    qApp->setStyleSheet(sheet);
}

// The conversation as the user sees it: a sent file above the three ways a file does not arrive,
// in the light and the dark theme, English and Arabic. Each says how it ended in the window's
// language; the three that did not arrive say it in the error colour, the sent one does not.
class SentFileOutcomeScreenshots : public MessageWidgetTest {};

TEST_F(SentFileOutcomeScreenshots, FilesThatDidNotArriveReadInTheErrorColourBesideASentOne) {
    // The body runs as a callback for each theme and language, so an ASSERT in it leaves this one
    // call, not the whole test.
    inEveryThemeAndLanguage([this](const ThemeLanguage& shot) {
        // The expected words are built from the shot's own locale and not read through t(), so a
        // view that stayed in another language is caught.
        const Strings words(shot.locale);
        const std::pair<SendOutcome, QString> outcomes[] = {
            {SendOutcome::sent, words.sendHistory.sent()},
            {SendOutcome::cancelled, words.sendHistory.cancelled()},
            {SendOutcome::failed, words.sendHistory.failed()},
            {SendOutcome::skipped, words.sendHistory.skipped()},
        };
        QWidget page;
        auto* column = new QVBoxLayout(&page);
        // Kept in the same order as outcomes, so that index i below means the same file in both.
        // The labels belong to their views; the pointers hold as long as the page lives.
        std::vector<QLabel*> labels;
        for (const auto& [outcome, expected] : outcomes) {
            SendHistoryEntry entry = sentFile(QStringLiteral("o-%1").arg(sendOutcomeNameOf(outcome)),
                                              QStringLiteral("report-%1.pdf").arg(sendOutcomeNameOf(outcome)), FileType::pdf,
                                              std::nullopt);
            entry.outcome = outcome;
            auto* view = new CustomDeviceMessageWidget(peerDevice(), kMe, UnifyMessage(kMe, entry), true, services, &page);
            view->setMinimumHeight(view->heightForWidth(400));
            column->addWidget(view);
            labels.push_back(view->outcomeLabel());
        }
        column->addStretch();
        page.resize(400, 520);
        page.show();
        settleForPicture();
        // One picture is used both for the kept file and for the pixel count, so what a person
        // sees is exactly what was measured.
        const QImage picture = page.grab().toImage();
        keepPicture(picture, QStringLiteral("sent-file-outcomes-") + shot.tag());
        // The page never sets a direction itself; it has to come from the language in force.
        // Arabic gives right-to-left and the other languages left-to-right.
        EXPECT_EQ(page.layoutDirection(), shot.locale == AppLocale::ar ? Qt::RightToLeft : Qt::LeftToRight);
        for (std::size_t i = 0; i < labels.size(); ++i) {
            const auto& [outcome, expected] = outcomes[i];
            QLabel* label = labels[i];
            // The pointer was stored without a check when the view was built, so it is checked
            // here before use.
            ASSERT_NE(label, nullptr);
            ASSERT_TRUE(label->isVisibleTo(&page)) << expected.toStdString();
            EXPECT_EQ(label->text(), expected);
            // The picture is of the page, so the label's corner is mapped to page coordinates
            // first.
            const int red = redPixels(picture, QRect(label->mapTo(&page, QPoint(0, 0)), label->size()));
            if (outcome == SendOutcome::sent) EXPECT_EQ(red, 0) << expected.toStdString();
            else EXPECT_GE(red, 10) << expected.toStdString();
        }
    });
}

TEST_F(MessageWidgetTest, FileBubblesShowTheSizeAndReceivedFilesTheFolderTheyWereSavedIn) {
    // The folder name is long on purpose: at a width of 220 the line cannot show it whole, which
    // the last check of the loop relies on.
    const QString inbox = folder() + QStringLiteral("/a folder with a rather long name to be cut in a narrow row/inbox");
    ASSERT_TRUE(QDir().mkpath(inbox));
    const QString saved = inbox + QStringLiteral("/r.bin");
    const struct Case {
        const char* name;
        UnifyMessage message;
        // The test uses this both as the expected text and as the sign that a line must exist. A
        // received file without a path and a sent file have none.
        std::optional<QString> folder;  // the saved-in line's folder; none: no line
    } cases[] = {
        {"received file", UnifyMessage(ChatUser{QStringLiteral("r1"), {}}, receivedFile(QStringLiteral("r1"), QStringLiteral("r.bin"), FileType::other, saved)),
         QDir::toNativeSeparators(inbox)},
        {"received video", UnifyMessage(ChatUser{QStringLiteral("r2"), {}}, receivedFile(QStringLiteral("r2"), QStringLiteral("m.mp4"), FileType::video, saved)),
         QDir::toNativeSeparators(inbox)},
        {"received, no path", UnifyMessage(ChatUser{QStringLiteral("r3"), {}}, receivedFile(QStringLiteral("r3"), QStringLiteral("x.bin"), FileType::other, std::nullopt)),
         std::nullopt},
        {"sent file", UnifyMessage(kMe, sentFile(QStringLiteral("s1"), QStringLiteral("s.bin"), FileType::other, std::nullopt)), std::nullopt},
    };
    for (const Case& c : cases) {
        for (const int width : {400, 220}) {
            for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
                SCOPED_TRACE(testing::Message() << c.name << ", " << width << ", " << direction);
                auto view = viewOf(c.message);
                view->setLayoutDirection(direction);
                view->resize(width, view->heightForWidth(width));
                view->show();
                // The size under the name, in the bubble.
                ASSERT_NE(view->bubble(), nullptr);
                const auto* row = view->bubble()->findChild<IconTextRow*>();
                ASSERT_NE(row, nullptr);
                ASSERT_NE(row->detailLabel(), nullptr);
                // The label isolates the value from the text direction around it, so the expected
                // text goes through isolateValue too; a bare "5 B" is not what is compared.
                EXPECT_EQ(row->detailLabel()->text(), isolateValue(QStringLiteral("5 B")));
                EXPECT_TRUE(row->detailLabel()->isVisible());
                EXPECT_GE(row->detailLabel()->geometry().top(), row->textLabel()->geometry().bottom());
                EXPECT_LE(row->detailLabel()->geometry().bottom(), row->height());

                // The cast gives null both for a missing label and for one of another class. The
                // next line therefore checks that the line is there when a folder is expected,
                // that it is an ElidedLabel, and that it is absent otherwise.
                auto* line = qobject_cast<ElidedLabel*>(view->savedLabel());
                ASSERT_EQ(line != nullptr, c.folder.has_value());
                if (!line) continue;
                const QString said = t().fileViews.savedIn(isolateValue(*c.folder));
                EXPECT_EQ(line->text(), said);
                // A screen reader gets the whole sentence, even where the drawn line is cut.
                EXPECT_EQ(view->accessibleDescription(), said);
                // Under the item, on the sender's side, inside the row: a long folder is cut.
                const QRect item = view->dragSource()->geometry();
                EXPECT_GE(line->geometry().top(), item.bottom());
                EXPECT_LE(line->geometry().bottom(), view->height());
                // The distance from the edge where reading starts. In right-to-left it is counted
                // from the right, with 1 taken off because right() is the last column inside: in a
                // view 400 wide, a line whose right() is 389 has a distance of 400 - 1 - 389 = 10.
                const int leading = direction == Qt::LeftToRight ? line->geometry().left() : view->width() - 1 - line->geometry().right();
                EXPECT_EQ(leading, kRowPaddingX);
                EXPECT_LE(line->width(), view->width() - 2 * kRowPaddingX);
                if (width == 220) {
                    // text() keeps the full sentence while shownText() is what fits. They must
                    // differ at 220; at 400 nothing is asserted, as the cut there depends on the
                    // font.
                    EXPECT_NE(line->shownText(), line->text());
                }
            }
        }
    }
}

TEST_F(MessageWidgetTest, ResendGoesThroughSendingToDeliveredOrFailedAgain) {
    // Both rounds run in one conversation. The second adds "older" and "newer" again under the
    // same ids, and those adds must succeed as well.
    for (const bool delivered : {true, false}) {
        const QString id = delivered ? QStringLiteral("ok") : QStringLiteral("ko");
        ASSERT_TRUE(await(messages().addEntry(ownText(QStringLiteral("older"), QStringLiteral("x"), 1, 1))).ok());
        // The failed text has the earliest time of the three, 0 against 1 and 2. Its being the
        // newest after the resend can therefore only come from the move, not from sorting by its
        // stored time.
        ASSERT_TRUE(await(messages().addEntry(ownText(id, QStringLiteral("hello"), -1, 0))).ok());
        ASSERT_TRUE(await(messages().addEntry(ownText(QStringLiteral("newer"), QStringLiteral("y"), 1, 2))).ok());
        // Drops the posts of the round before, so that posts[0] below belongs to this resend.
        posts.clear();
        {
            const PeerTimeline* timeline = provider().timelineOf(peerDevice());
            auto view = viewOf(timeline->at(*timeline->indexOf(id)));
            ASSERT_NE(view->retryButton(), nullptr);
            view->retryButton()->click();
        }  // the view goes with the redraw; the resend goes on without it
        // The click only starts the resend; the post appears once the event loop has run. Nothing
        // may be read from posts before this wait has succeeded.
        ASSERT_TRUE(processEventsUntil([&] { return !posts.empty(); }, 30000));
        // Sending now, moved to the newest place, shown with the dots.
        EXPECT_EQ(newest().getId(), id);
        EXPECT_EQ(newest().directMessage()->status, DirectMessageEntry::sending);
        EXPECT_NE(newestView()->sendingIndicator(), nullptr);
        // The copy on the wire carries the time of the resend; the stored one keeps its own.
        EXPECT_EQ(posts[0].target, peerDevice());
        EXPECT_EQ(posts[0].entry.id, id);
        EXPECT_GT(posts[0].entry.timestamp, at(0));
        EXPECT_EQ(newest().directMessage()->timestamp, at(0));

        // The test answers the post itself, which is why the sending state above could be looked
        // at for as long as needed. An empty Status is success, an Error a refusal.
        posts[0].done(delivered ? Status() : Status(Error{QStringLiteral("refused")}));
        const int expected = delivered ? DirectMessageEntry::delivered : DirectMessageEntry::failed;
        ASSERT_TRUE(processEventsUntil([&] { return newest().directMessage()->status == expected; }, 30000));
        // The timeline above is the state in memory. The stored row is read separately, since a
        // status that reached only one of the two would be lost or wrong after a restart.
        const auto rows = valueOf(await(dao().getList()));
        const auto row = std::find_if(rows.begin(), rows.end(), [&](const auto& r) { return r.id == id; });
        ASSERT_NE(row, rows.end());
        EXPECT_EQ(row->status, expected);
        // After a refusal the retry button is back, so the user can try again; after delivery it
        // is gone.
        EXPECT_EQ(newestView()->retryButton() != nullptr, !delivered);
    }
}

TEST_F(MessageWidgetTest, TheGalleryHoldsTheConversationsPicturesOldestFirst) {
    const QString jpg = makeFile(QStringLiteral("a.jpg"));
    const QString gif = makeFile(QStringLiteral("b.gif"));
    // The last number orders the entries, 1 to 5. The PDF and the text are there to show that the
    // gallery leaves them out, and the GIF to show that it belongs to the gallery although its own
    // view draws it as a file.
    provider().putReceiveEntry(receivedFile(QStringLiteral("img"), QStringLiteral("a.jpg"), FileType::image, jpg, 1), true);
    provider().putSendEntry(sentFile(QStringLiteral("vid"), QStringLiteral("v.mp4"), FileType::video, std::nullopt, 2), true);
    provider().putReceiveEntry(receivedFile(QStringLiteral("gif"), QStringLiteral("b.gif"), FileType::image, gif, 3), true);
    provider().putSendEntry(sentFile(QStringLiteral("doc"), QStringLiteral("d.pdf"), FileType::pdf, std::nullopt, 4), true);
    ASSERT_TRUE(await(messages().addEntry(ownText(QStringLiteral("txt"), QStringLiteral("hi"), 1, 5))).ok());
    const std::deque<UnifyMessage>& held = provider().timelineOf(peerDevice())->oldestFirst();
    // Copied into a vector, the form in which the messages are handed to galleryMedia below.
    const std::vector<UnifyMessage> all(held.begin(), held.end());

    const std::vector<MediaFileModel> linux{{u"img"_s, jpg, false}, {u"gif"_s, gif, false}};
    // The flag marks a video. The sent video has no file, yet it keeps its place with an empty
    // path; on Linux the whole entry is left out, so the GIF's page is 1 there and 2 on the other
    // platforms.
    const std::vector<MediaFileModel> mac{{u"img"_s, jpg, false}, {u"vid"_s, u""_s, true}, {u"gif"_s, gif, false}};
    EXPECT_EQ(galleryMedia(all, Platform::Linux), linux);
    EXPECT_EQ(galleryMedia(all, Platform::MacOs), mac);
    EXPECT_EQ(galleryMedia(all, Platform::Windows), mac);

    // A tap on the GIF (drawn as a file) opens the gallery at its page.
    const auto index = provider().timelineOf(peerDevice())->indexOf(QStringLiteral("gif"));
    auto gifView = viewOf(provider().timelineOf(peerDevice())->at(*index));
    EXPECT_EQ(gifView->kind(), CustomDeviceMessageWidget::Kind::file);
    EXPECT_EQ(await(gifView->galleryEntries()), linux);
    auto imageView = viewOf(provider().timelineOf(peerDevice())->at(*provider().timelineOf(peerDevice())->indexOf(QStringLiteral("img"))));
    imageView->tap();
    // The page is pushed some time after the tap, so the test waits for it before reading
    // pushed[0].
    ASSERT_TRUE(processEventsUntil([&] { return pushed.size() == 1u; }));
    auto* gallery = qobject_cast<ConversationGalleryPage*>(pushed[0].get());
    ASSERT_NE(gallery, nullptr);
    // The gallery opens at the tapped picture, the oldest and so page 0. The next button then
    // leads to the GIF at page 1, with no video page between.
    EXPECT_EQ(gallery->currentIndex(), 0);
    gallery->nextButton()->click();
    EXPECT_EQ(gallery->currentIndex(), 1);
    gallery->closeButton()->click();
    EXPECT_EQ(calls.last(), QStringLiteral("pop"));

    // On Linux a video is no page: a tap hands it to the system's player when it has a file.
    const QString mp4 = makeFile(QStringLiteral("v2.mp4"));
    auto videoView = viewOf(UnifyMessage(kMe, sentFile(QStringLiteral("vid2"), QStringLiteral("v2.mp4"), FileType::video, mp4)));
    videoView->tap();
    EXPECT_TRUE(processEventsUntil([&] { return calls.last() == QStringLiteral("openFile video ") + mp4; }));
}

TEST_F(MessageWidgetTest, PicturesWithoutAFileTellWhy) {
    // Each case has a different reason for showing no picture: the file went to the gallery and
    // has no path, there is no path at all, or the file exists but cannot be decoded. The first
    // two name the file, the last gives its full path.
    ReceiveHistoryEntry saved = receivedFile(QStringLiteral("r1"), QStringLiteral("s.jpg"), FileType::image, std::nullopt);
    saved.savedToGallery = true;
    const QString broken = makeFile(QStringLiteral("broken.png"), "not a picture");
    const struct Case {
        UnifyMessage message;
        QString text;
    } cases[] = {
        {UnifyMessage(ChatUser{QStringLiteral("r1"), {}}, saved), QStringLiteral("Saved to gallery: s.jpg")},
        {UnifyMessage(kMe, sentFile(QStringLiteral("s1"), QStringLiteral("n.png"), FileType::image, std::nullopt)), QStringLiteral("Image missing: n.png")},
        {UnifyMessage(kMe, sentFile(QStringLiteral("s2"), QStringLiteral("broken.png"), FileType::image, broken)), QStringLiteral("Image load failed: ") + broken},
    };
    for (const Case& c : cases) {
        auto view = viewOf(c.message);
        auto* image = qobject_cast<ImageItem*>(view->dragSource()->child());
        ASSERT_NE(image, nullptr);
        // The text stays empty until the picture is known to be unavailable, which for the broken
        // file needs a load attempt, so the test waits instead of reading it at once.
        ASSERT_TRUE(processEventsUntil([&] { return !image->shownText().isEmpty(); }, 30000));
        EXPECT_EQ(image->shownText(), c.text);
    }
}

TEST_F(MessageWidgetTest, DraggingCarriesTheFileWhenItExistsElseItsName) {
    const QString path = makeFile(QStringLiteral("f.bin"));
    auto present = viewOf(UnifyMessage(kMe, sentFile(QStringLiteral("s1"), QStringLiteral("f.bin"), FileType::other, path)));
    // This entry has a path, but no file was made there. A path alone must not be enough for the
    // drag to offer a file.
    auto gone = viewOf(UnifyMessage(kMe, sentFile(QStringLiteral("s2"), QStringLiteral("g.bin"), FileType::other, folder() + QStringLiteral("/g.bin"))));

    const std::optional<DragItem> file = present->dragSource()->provideDragItem();
    ASSERT_TRUE(file.has_value());
    // toMimeData hands over a raw pointer, so the test takes ownership of it here; the same goes
    // for the second one.
    const std::unique_ptr<QMimeData> fileData(file->toMimeData());
    EXPECT_EQ(fileData->urls(), QList<QUrl>{QUrl::fromLocalFile(path)});

    const std::optional<DragItem> name = gone->dragSource()->provideDragItem();
    ASSERT_TRUE(name.has_value());
    const std::unique_ptr<QMimeData> nameData(name->toMimeData());
    // Without a file there must be no URL at all, as a drop target would try to open a path that
    // leads nowhere. The name is carried as plain text instead.
    EXPECT_FALSE(nameData->hasUrls());
    EXPECT_EQ(nameData->text(), QStringLiteral("g.bin"));
}

TEST_F(MessageWidgetTest, HeightForWidthMatchesTheLaidOutItemAndLongTextsAreCut) {
    QString longText;
    // Forty lines are twice the twenty that the bubble shows, so the cut does not depend on where
    // lines wrap.
    for (int line = 0; line < 40; ++line) longText += QStringLiteral("line %1\n").arg(line);
    const UnifyMessage messages[] = {
        UnifyMessage(kMe, ownText(QStringLiteral("short"), QStringLiteral("hello https://example.org"), 0)),
        UnifyMessage(kMe, ownText(QStringLiteral("long"), longText, 1)),
        UnifyMessage(kMe, ownText(QStringLiteral("wide"), QString(600, QLatin1Char('w')), 1)),
        UnifyMessage(kMe, sentFile(QStringLiteral("f"), QStringLiteral("a-rather-long-file-name-for-a-bubble.bin"), FileType::other, std::nullopt)),
        UnifyMessage(kMe, sentFile(QStringLiteral("i"), QStringLiteral("x.png"), FileType::image, std::nullopt)),
    };
    for (const UnifyMessage& message : messages) {
        for (const int width : {400, 900}) {
            auto view = viewOf(message);
            // The view is still 400 wide from viewOf. For 900 the height is thus asked before the
            // resize, so it must be worked out from the argument and not from the current width.
            const int height = view->heightForWidth(width);
            view->resize(width, height);
            view->show();
            const QRect item = view->dragSource()->geometry();
            EXPECT_GE(height, item.bottom()) << message.getId().toStdString() << " " << width;
            // The text of 600 letters without a space has no word break to wrap at, and still may
            // not push the item past the limit: 280 at a width of 400, by the same seven tenths
            // that give 700 for 1000.
            EXPECT_LE(item.width(), maxBubbleWidth(width)) << message.getId().toStdString();
            EXPECT_GT(item.height(), 0);
        }
    }
    // Index 1 is the forty-line text, so the order of the array above matters here.
    auto longView = viewOf(messages[1]);
    longView->show();
    auto* body = qobject_cast<MessageTextBody*>(longView->bubble()->child());
    ASSERT_NE(body, nullptr);
    EXPECT_TRUE(body->isCut());
    EXPECT_TRUE(body->moreLink()->isVisible());
    // The height is compared in line spacings of the view's own font, which keeps the limit of
    // twenty lines true for any font size.
    EXPECT_LE(body->textView()->height(), 20 * body->textView()->fontMetrics().lineSpacing());
    // The signal is emitted directly in place of a mouse click on the link; the full text then
    // opens on its own page.
    emit body->moreLink()->linkActivated(QStringLiteral("more"));
    EXPECT_EQ(calls.last(), QStringLiteral("push View Text bar"));
}

TEST_F(MessageWidgetTest, TheMenuAndTheKeyboardReachEveryAction) {
    const QString path = makeFile(QStringLiteral("t.txt"));
    auto view = viewOf(UnifyMessage(kMe, sentFile(QStringLiteral("s1"), QStringLiteral("t.txt"), FileType::text, path)));
    EXPECT_TRUE(view->focusPolicy() & Qt::TabFocus);
    EXPECT_FALSE(view->accessibleName().isEmpty());
    const std::unique_ptr<QMenu> menu = view->buildMenu();
    QStringList labels;
    for (const QAction* action : menu->actions()) labels << action->text();
    // Both the wording and the order are compared, so adding, renaming or moving an action means
    // changing this list.
    EXPECT_EQ(labels, (QStringList{u"Copy"_s, u"Copy file path"_s, u"Forward to cloud drive"_s, u"Add to Outbox"_s, u"Open File Location"_s, u"Delete"_s}));
    // Enter taps: a text file opens on its page.
    view->show();
    view->setFocus();
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // The key is sent straight to the view, so the result does not depend on the test window being
    // the active one.
    QApplication::sendEvent(view.get(), &enter);
    ASSERT_EQ(calls.last(), QStringLiteral("push View Text bar"));
    EXPECT_NE(qobject_cast<TextTilePreviewPage*>(pushed.back().get()), nullptr);
}

// A tapped PDF or text file opens on the program's own page, whatever the desktop has for it, sent
// or received; one whose file is gone is told; other files only drag.
TEST_F(MessageWidgetTest, PdfAndTextFilesOpenOnTheProgramsOwnPages) {
    const QString pdf = makeFile(QStringLiteral("d.pdf"));
    {
        // The writer replaces the placeholder made above with a real PDF. The painter is a
        // temporary and finishes the document at the end of its statement; the block then destroys
        // the writer, so the file is complete before a view opens it.
        QPdfWriter writer(pdf);
        QPainter(&writer).drawText(100, 100, u"page"_s);
    }
    const QString text = makeFile(QStringLiteral("n.txt"), "the notes");
    const QString other = makeFile(QStringLiteral("a.zip"));
    const QString gone = folder() + QStringLiteral("/gone.txt");
    // Cases with a page must give no toast, and those whose file is gone, or never had a path,
    // give a toast and no page. The last case gives neither: its file exists, but a tap on that
    // type does nothing.
    const struct Case {
        const char* name;
        UnifyMessage message;
        QString page;  // the pushed page's class; empty: none
        QString toast;
    } cases[] = {
        {"sent pdf", UnifyMessage(kMe, sentFile(u"s1"_s, u"d.pdf"_s, FileType::pdf, pdf)), u"qm::PDFPreviewPage"_s, {}},
        {"received pdf", UnifyMessage(ChatUser{u"r1"_s, {}}, receivedFile(u"r1"_s, u"d.pdf"_s, FileType::pdf, pdf)), u"qm::PDFPreviewPage"_s, {}},
        {"sent text", UnifyMessage(kMe, sentFile(u"s2"_s, u"n.txt"_s, FileType::text, text)), u"qm::TextTilePreviewPage"_s, {}},
        {"received text", UnifyMessage(ChatUser{u"r2"_s, {}}, receivedFile(u"r2"_s, u"n.txt"_s, FileType::text, text)), u"qm::TextTilePreviewPage"_s, {}},
        {"gone text", UnifyMessage(kMe, sentFile(u"s3"_s, u"gone.txt"_s, FileType::text, gone)), {}, t().general.fileNotExist()},
        {"pdf without a path", UnifyMessage(ChatUser{u"r3"_s, {}}, receivedFile(u"r3"_s, u"x.pdf"_s, FileType::pdf, std::nullopt)), {}, t().general.fileNotExist()},
        {"other file", UnifyMessage(kMe, sentFile(u"s4"_s, u"a.zip"_s, FileType::other, other)), {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Pushed pages pile up over the cases, so the count is compared with the one before the
        // tap, while toasts and calls are emptied and can be compared as a whole.
        const std::size_t before = pushed.size();
        toasts.clear();
        calls.clear();
        auto view = viewOf(c.message);
        view->tap();
        ASSERT_EQ(pushed.size(), before + (c.page.isEmpty() ? 0 : 1));
        EXPECT_EQ(toasts, c.toast.isEmpty() ? QStringList() : QStringList{c.toast});
        // No call in the whole list may hand the file to the system, not just the last one.
        EXPECT_FALSE(calls.join(u'|').contains(u"openFile"_s)) << calls.join(u'|').toStdString();
        if (c.page.isEmpty()) continue;
        // The class name from the meta object includes the namespace, which is why the expected
        // names start with qm::.
        EXPECT_EQ(QString::fromLatin1(pushed.back()->metaObject()->className()), c.page);
        EXPECT_TRUE(calls.last().endsWith(u" bar"_s));
        if (auto* page = qobject_cast<TextTilePreviewPage*>(pushed.back().get())) {
            EXPECT_EQ(barActions.back().get(), page->copyButton());
            // The page is pushed before its text has been read. Until then text() holds no value,
            // and reading it would be invalid, so the wait must come first.
            ASSERT_TRUE(processEventsUntil([page] { return page->text().has_value(); }));
            EXPECT_EQ(*page->text(), u"the notes"_s);
        }
    }
}

// Pictures of the file cards of a device conversation for a person to look at: a received PDF on
// disk and a sent package, English and Arabic, in the page area of the smallest and of the
// default window. Runs only when QM_SCREENSHOT_DIR names a folder.
class LanFileCardScreenshots : public MessageWidgetTest {};

TEST_F(LanFileCardScreenshots, ReceivedAndSentFiles) {
    const QString folder = qEnvironmentVariable("QM_SCREENSHOT_DIR");
    if (folder.isEmpty()) GTEST_SKIP() << "QM_SCREENSHOT_DIR not set";
    // The long name shows how a card copes with a name that may not fit, beside the short one of
    // the sent package.
    const QString report = makeFile(QStringLiteral("quarterly report of the northern branch, final version.pdf"));
    // The helper passes in the page, its column and its width; the callback just fills the column
    // and may run several times, so the messages are made anew inside it.
    shootConversationCards(folder, QStringLiteral("lan-file-card"), [&](QVBoxLayout& column, QWidget& page, int width) {
        const UnifyMessage messages[] = {
            UnifyMessage(ChatUser{kPeerDid, {}},
                         receivedFile(QStringLiteral("r1"), QFileInfo(report).fileName(), FileType::pdf, report)),
            UnifyMessage(kMe, sentFile(QStringLiteral("s1"), QStringLiteral("app-release.apk"), FileType::apk, std::nullopt, 2)),
        };
        for (const UnifyMessage& message : messages) {
            const bool mine = message.author().id == kMe.id;
            auto* view = new CustomDeviceMessageWidget(peerDevice(), kMe, message, mine, services, &page);
            // The height is asked for a width 20 less than the page's, since the view does not get
            // the full width inside the column.
            view->setMinimumHeight(view->heightForWidth(width - 20));
            column.addWidget(view);
        }
    });
}

}  // namespace
}  // namespace qm::test
