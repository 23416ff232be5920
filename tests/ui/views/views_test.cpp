// The shared views: width classes, address marking, copyable text, controls and motion views.
#include "core/i18n/locale_settings.h"
#include "support/accessibility_check.h"
#include "support/event_loop.h"
#include "support/qt_print.h"
#include "ui/connections/pull_to_refresh_list.h"
#include "ui/views/compact_controls.h"
#include "ui/views/copyable_text.h"
#include "ui/views/decorations.h"
#include "ui/views/motion.h"
#include "ui/views/responsive.h"
#include "ui/views/url_text.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QElapsedTimer>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

namespace qm {
namespace {
using namespace std::chrono_literals;

// Sends a left press and release to the middle of the widget. sendEvent() delivers them directly
// and returns after they are handled, so a caller can check the result on the next line. No hit
// test takes place: the widget gets the click even if another one covers it.
void click(QWidget* widget) {
    const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QApplication::sendEvent(widget, &release);
}

// Keeps the event loop running for the given time, so timers go on firing, which a plain sleep
// would prevent. The elapsed time ends the wait; the limit, 100 ms later, is only a backstop.
void wait(int ms) {
    QElapsedTimer timer;
    timer.start();
    test::processEventsUntil([&] { return timer.elapsed() >= ms; }, ms + 100);
}

// Tests both sides of each limit: 699 is still narrow and 700 is not, 799 is not yet extra wide
// and 800 is. From 800 on the second flag stays set beside the third, so the classes are not
// exclusive.
TEST(Sizing, WidthClassesSwitchAt700And800) {
    const struct Case {
        int width;
        SizingInformation expected;
    } cases[] = {{0, {true, false, false}},   {699, {true, false, false}}, {700, {false, true, false}},
                 {799, {false, true, false}}, {800, {false, true, true}},  {1920, {false, true, true}}};
    for (const Case& c : cases) EXPECT_EQ(sizingForWidth(c.width), c.expected) << c.width;
}

// The builder is fixed at 100 pixels, which would be narrow at any window size. Only by measuring
// the window can it switch to the wide content.
TEST(Sizing, TheBuilderFollowsTheWindowNotTheParent) {
    QWidget window;
    window.resize(650, 400);
    int builds = 0;
    auto* responsive = new ResponsiveBuilder([&](const SizingInformation& s) {
        ++builds;
        return new QLabel(s.isNarrow ? QStringLiteral("narrow") : QStringLiteral("wide"));
    });
    responsive->setParent(&window);
    responsive->setFixedWidth(100);
    window.show();
    EXPECT_EQ(qobject_cast<QLabel*>(responsive->content())->text(), QStringLiteral("narrow"));
    // Showing the window may build the content more than once, so the count after it is taken as
    // the starting point instead of an assumed 1.
    const int afterShow = builds;
    window.resize(690, 400);  // same class: nothing rebuilt
    EXPECT_EQ(builds, afterShow);
    // Going from 690 to 820 crosses both limits, 700 and 800, so the content is replaced and the
    // extra wide flag is set as well.
    window.resize(820, 400);
    EXPECT_EQ(qobject_cast<QLabel*>(responsive->content())->text(), QStringLiteral("wide"));
    EXPECT_TRUE(responsive->sizing().isExtraWide);
}

// The limit is 800: at 799 the first margins apply, at 800 the second, here empty. The window is
// never shown, and Qt holds back resize events for hidden widgets, so the insets have to be right
// without one.
TEST(Sizing, TheListViewUsesDesktopInsetsOnExtraWideWindows) {
    QWidget window;
    auto* list = new ResponsiveListView(550, QMargins(16, 8, 16, 8), QMargins(), &window);
    window.resize(799, 500);
    EXPECT_EQ(list->currentInsets(), QMargins(16, 8, 16, 8));
    window.resize(800, 500);
    EXPECT_EQ(list->currentInsets(), QMargins());
}

// The page-long scrolling lists are a stop of the keyboard, where the arrows scroll them, only
// once they have a name; unnamed, Tab goes straight to the controls in them.
TEST(ScrollingLists, AreAKeyboardStopOnlyOnceNamed) {
    const struct Case {
        const char* name;
        std::function<QWidget*(QWidget*)> make;  // the list, holding one button
        std::function<void(QWidget*, const QString&)> setName;
    } cases[] = {
        {"responsive list",
         [](QWidget* parent) {
             auto* list = new ResponsiveListView(550, QMargins(16, 8, 16, 8), QMargins(), parent);
             list->addWidget(new QPushButton(QStringLiteral("Go")));
             return list;
         },
         [](QWidget* list, const QString& name) { static_cast<ResponsiveListView*>(list)->setListName(name); }},
        {"pull-to-refresh list",
         [](QWidget* parent) {
             auto* list = new PullToRefreshList(parent);
             list->column()->addWidget(new QPushButton(QStringLiteral("Go")));
             return list;
         },
         [](QWidget* list, const QString& name) { static_cast<PullToRefreshList*>(list)->setListName(name); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        QWidget* list = c.make(&window);
        column->addWidget(list);
        window.resize(400, 300);
        window.show();
        // The list has no name yet. It passes only because it does not take Tab focus; a scroll
        // area left at Qt's default focus policy would be reported here as a stop without a name.
        EXPECT_EQ(test::unnamedKeyboardStops(&window), QStringList());
        EXPECT_EQ(test::badlyNamedControls(&window), QStringList());
        c.setName(list, QStringLiteral("Devices"));
        // findChild() looks only at descendants, so this is the scroll area inside the list. That
        // inner widget is the one that must receive both the focus policy and the name.
        auto* scroll = list->findChild<QScrollArea*>();
        ASSERT_NE(scroll, nullptr);
        EXPECT_TRUE(scroll->focusPolicy() & Qt::TabFocus);
        // Reads the name through the accessibility interface, as a screen reader would, not from a
        // property of the list.
        EXPECT_EQ(QAccessible::queryAccessibleInterface(scroll)->text(QAccessible::Name), QStringLiteral("Devices"));
        EXPECT_EQ(test::unnamedKeyboardStops(&window), QStringList());
    }
}

// The scheme is matched without regard to case, and a blank ends the address. A comma directly
// after it still belongs to it. The part before the last dot needs more than two letters when it
// stands alone: abc.de is marked, ab.de is not. Numeric hosts and unlisted schemes such as gopher
// are left as plain text.
TEST(UrlText, MarksAddressesWithASchemeAndALetterDomain) {
    const struct Case {
        QString text;
        QString marked;  // empty: nothing marked
    } cases[] = {
        {QStringLiteral("see http://abc.de now"), QStringLiteral("http://abc.de")},
        {QStringLiteral("see http://ab.de now"), QString()},
        {QStringLiteral("HtTpS://www.example.com/a/b?x=1"), QStringLiteral("HtTpS://www.example.com/a/b?x=1")},
        {QStringLiteral("fTpS://files.example.org"), QStringLiteral("fTpS://files.example.org")},
        {QStringLiteral("ftp://files.example.org"), QStringLiteral("ftp://files.example.org")},
        {QStringLiteral("www.example.com"), QString()},
        {QStringLiteral("http://192.168.1.10:8080/x"), QString()},
        {QStringLiteral("http://host.example.com:8080/path"), QStringLiteral("http://host.example.com:8080/path")},
        {QStringLiteral("http://example.com/path, next"), QStringLiteral("http://example.com/path,")},
        {QStringLiteral("http://example.com/a b"), QStringLiteral("http://example.com/a")},
        {QStringLiteral("gopher://example.com"), QString()},
    };
    for (const Case& c : cases) {
        // Only the first match in the text is looked at. Without a match the result is an empty
        // string, which is how the table writes "nothing marked".
        const QRegularExpressionMatch match = RegExpUrlText::regExp().match(c.text);
        EXPECT_EQ(match.hasMatch() ? match.captured() : QString(), c.marked) << c.text.toStdString();
    }
}

// The result is rich text, so the characters around a link must be escaped or "<b>" would be read
// as a tag, and a newline becomes "<br>" to survive as a line break. The plain builder leaves the
// style empty, while RegExpUrlText appends its own colour and size after the style passed in.
TEST(UrlText, TheBuilderLinksEveryAddressAndEscapesTheRest) {
    EXPECT_EQ(MyRegExpSpecialTextSpanBuilder::build(QStringLiteral("a<b> http://abc.de\nx")),
              QStringLiteral("a&lt;b&gt; <a href=\"http://abc.de\" style=\"\">http://abc.de</a><br>x"));
    EXPECT_EQ(RegExpUrlText::finishText(0, QStringLiteral("http://abc.de"), QStringLiteral("font-weight:bold")),
              QStringLiteral("<a href=\"http://abc.de\" style=\"font-weight:bold;color:blue;font-size:16px\">http://abc.de</a>"));
}

TEST(CopyableTextTest, CopiesTheValueOnlyAndShowsNothingToCopyAsADash) {
    QWidget window;
    window.resize(400, 300);
    // A known text in the clipboard makes it visible that the click on the empty field copies
    // nothing. That field has to be clicked first, since the filled one overwrites the clipboard.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    auto* empty = new CopyableText(QStringLiteral("<b>IP: </b>"), QStringLiteral("IP"), std::nullopt, &window);
    auto* filled = new CopyableText(QStringLiteral("<b>IP: </b>"), QStringLiteral("IP"), QStringLiteral("10.0.0.2"), &window);
    window.show();
    EXPECT_TRUE(empty->text().endsWith(QStringLiteral("-")));
    click(empty);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    click(filled);
    // The copied text is the value alone, without the "IP: " label shown before it.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("10.0.0.2"));
    // The toast is looked up by object name below the window, so it has to be a descendant of the
    // window and carry exactly this name.
    const auto* toast = window.findChild<QLabel*>(QStringLiteral("toast"));
    ASSERT_NE(toast, nullptr);
    EXPECT_EQ(toast->text(), QStringLiteral("Copied IP to clipboard!"));
}

TEST(CopyableTextTest, TheToastSpeaksTheWindowsLanguage) {
    const std::pair<AppLocale, QString> cases[] = {
        {AppLocale::ar, QStringLiteral("تم نسخ \u200F\u2068IP\u2069 إلى الحافظة!")},  // the name isolated
        {AppLocale::jaJp, QStringLiteral("IPをクリップボードにコピーしました！")},
        {AppLocale::zhCn, QStringLiteral("已复制IP到剪贴板！")},
    };
    for (const auto& [locale, shown] : cases) {
        // The locale is set before the window is made, and the window is new for each case, so no
        // toast from the previous language can be found.
        LocaleSettings::instance().setLocale(locale);
        QWidget window;
        window.resize(400, 300);
        auto* filled = new CopyableText(QStringLiteral("<b>IP: </b>"), QStringLiteral("IP"), QStringLiteral("10.0.0.2"), &window);
        window.show();
        click(filled);
        const auto* toast = window.findChild<QLabel*>(QStringLiteral("toast"));
        ASSERT_NE(toast, nullptr);
        EXPECT_EQ(toast->text(), shown);
    }
    // The locale belongs to the whole process. Without this, later tests that expect English text
    // would run in the last language of the table.
    LocaleSettings::instance().setLocale(AppLocale::en);
}

// Neither value has blanks to wrap at for long stretches, so the label must allow breaks inside
// them: the minimum width stays under 100 in a window of 200. The shown text therefore differs
// from the value, and copying and the accessible description must use the original.
TEST(CopyableTextTest, LongValuesWrapAndAreCopiedAsTheyAre) {
    const QString fingerprint = QStringLiteral("CAFC29B0785758F05F41E5E1FD13C22A9A638A45120E8503FF8A1DE4AB12CD34");
    const QString pem = QStringLiteral("-----BEGIN KEY-----\nMIIDgTCCAmmgAwIBAgIBATANBgkqhkiG9w0BAQsFADBQMRcw\n-----END KEY-----");
    QWidget window;
    window.resize(200, 300);
    auto* hash = new CopyableText(QString(), QStringLiteral("Fingerprint"), fingerprint, &window);
    auto* key = new CopyableText(QString(), QStringLiteral("Key"), pem, &window);
    window.show();
    EXPECT_LT(hash->minimumSizeHint().width(), 100);
    EXPECT_LT(key->minimumSizeHint().width(), 100);
    // The key has three lines, so its two newlines appear as two line breaks in the shown text.
    EXPECT_EQ(key->text().count(QStringLiteral("<br>")), 2);
    click(key);
    // The clipboard gets the real newlines back, not the markup shown in the label.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), pem);
    EXPECT_EQ(hash->accessibleDescription(), fingerprint);
    // A Latin value starts at the leading edge of a right-to-left window too.
    EXPECT_EQ(hash->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft | Qt::AlignAbsolute);
    // Children inherit the direction of the window. AlignAbsolute stops Qt from mirroring left and
    // right by itself, so the label has to change its own alignment when the direction changes.
    window.setLayoutDirection(Qt::RightToLeft);
    EXPECT_EQ(hash->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight | Qt::AlignAbsolute);
}

// A click only reports the wanted value; the box keeps showing the old one until the host calls
// setValue(). A host that refuses a change thus needs to do nothing to undo it.
TEST(CompactControls, TheCheckboxShowsANewValueOnlyWhenTheHostSetsIt) {
    std::vector<bool> asked;
    LabeledCheckbox box(QStringLiteral("Pad Zero"), false, [&](bool v) { asked.push_back(v); });
    box.show();
    // The label is not part of the control: a click on it reports nothing.
    click(box.label());
    EXPECT_TRUE(asked.empty());
    box.box()->click();
    EXPECT_EQ(asked, std::vector<bool>{true});
    EXPECT_FALSE(box.box()->isChecked());
    box.setValue(true);
    EXPECT_TRUE(box.box()->isChecked());
    box.box()->click();
    // setValue(true) added no entry of its own, so a host can call it from within the callback
    // without being called again. The second click asks for false, the opposite of what is shown,
    // and the box stays checked.
    EXPECT_EQ(asked, (std::vector<bool>{true, false}));
    EXPECT_TRUE(box.box()->isChecked());
}

// The initial choice is given by value, not by position: 2 selects the second entry. Without a
// value nothing is selected and the index is -1. The last argument decides between a fixed and an
// expanding width.
TEST(CompactControls, ADropdownReportsChoicesAndTakesItsEntriesWidthUnlessExpanded) {
    std::vector<QVariant> chosen;
    const std::vector<CustomDropdownButton::Item> items{{1, QStringLiteral("One")}, {2, QStringLiteral("Two")}};
    CustomDropdownButton narrow(items, QVariant(2), [&](const QVariant& v) { chosen.push_back(v); }, false);
    CustomDropdownButton wide(items, std::nullopt, {}, true);
    EXPECT_EQ(narrow.currentText(), QStringLiteral("Two"));
    EXPECT_EQ(wide.currentIndex(), -1);
    EXPECT_EQ(narrow.sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    EXPECT_EQ(wide.sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    // Stands in for a user picking the first entry. The signal carries the position 0, and the
    // callback must receive the value stored there, 1.
    emit narrow.activated(0);
    EXPECT_EQ(chosen, std::vector<QVariant>{QVariant(1)});
}

// Waiting for the running slideshow to advance proves that enough time has passed for the other
// two to have changed as well. The single one is running but has no second child to show; the idle
// one has two but is stopped.
TEST(Motion, ASlideshowChangesOnlyWithTwoChildrenWhileRunning) {
    OpacitySlideshow single({new QLabel(QStringLiteral("a"))}, 20ms, 5ms, true);
    OpacitySlideshow idle({new QLabel(QStringLiteral("a")), new QLabel(QStringLiteral("b"))}, 20ms, 5ms, false);
    OpacitySlideshow running({new QLabel(QStringLiteral("a")), new QLabel(QStringLiteral("b"))}, 20ms, 5ms, true);
    ASSERT_TRUE(test::processEventsUntil([&] { return running.currentIndex() == 1; }, 30000));
    EXPECT_EQ(single.currentIndex(), 0);
    EXPECT_EQ(idle.currentIndex(), 0);
    // Starting later works too: the slideshow made idle picks up its timing from this call.
    idle.setRunning(true);
    ASSERT_TRUE(test::processEventsUntil([&] { return idle.currentIndex() == 1; }, 30000));
    ASSERT_TRUE(test::processEventsUntil([&] { return running.currentIndex() == 0; }, 30000));  // wraps round
}

TEST(Motion, RotationAdvancesOnlyWhileSpinningAndWrapsAtTheFullTurn) {
    QPixmap picture(10, 10);
    RotatingWidget still(picture, false);
    RotatingWidget spinning(picture, true);
    // More than three ticks must have passed, so the rotation is seen to go on and not just to
    // make one first step. The still widget had the same time and stays at exactly 0.
    ASSERT_TRUE(test::processEventsUntil([&] { return spinning.angle() > 3 * RotatingWidget::kAnglePerTick; }, 30000));
    EXPECT_EQ(still.angle(), 0);
    spinning.setSpinning(false);
    const qreal stopped = spinning.angle();
    // Lets timers run on for 80 ms. A tick that was still active after the stop would change the
    // angle in this time.
    wait(80);
    EXPECT_EQ(spinning.angle(), stopped);
    spinning.setSpinning(true);
    // The angle only grows while spinning, so a value below the one it stopped at can come only
    // from the wrap at the full turn.
    ASSERT_TRUE(test::processEventsUntil([&] { return spinning.angle() < stopped; }, 30000));  // wrapped at 6.28
    EXPECT_LT(spinning.angle(), RotatingWidget::kFullTurn);
}

// QRect counts its right edge as the last pixel inside, so the top right of a host 120 wide is
// (119, 0), and (199, 0) at 200. The bar keeps its progress between 0 and 1, both on construction
// (1.7 becomes 1) and in the setter (-1 becomes 0).
TEST(Decorations, TheDotSitsAtTheTopRightAndTheBarClampsItsProgress) {
    QWidget host;
    host.resize(120, 80);
    auto* dot = new DotWidget(QStringLiteral("3"), &host);
    host.show();
    EXPECT_EQ(dot->geometry().topRight(), QPoint(119, 0));
    // No layout places the dot, so it has to follow its host's size by itself. The host is
    // visible, so the resize event arrives within this call and no waiting is needed.
    host.resize(200, 80);
    EXPECT_EQ(dot->geometry().topRight(), QPoint(199, 0));
    CustomProgressBar bar(1.7, 5);
    EXPECT_EQ(bar.progress(), 1.0);
    bar.setProgress(-1);
    EXPECT_EQ(bar.progress(), 0.0);
    EXPECT_EQ(bar.height(), 10);
}

// A sheet dims the window under it, so the window's own buttons (a page's Cancel under the sheet's
// Cancel) are plainly not the ones to press, and its rounded corners are cut out of the window, so
// no black corners show without a compositing window manager.
TEST(Decorations, ASheetDimsTheWindowUnderItAndCutsItsCornersOut) {
    QWidget window;
    window.resize(420, 520);
    auto* pageButton = new QPushButton(QStringLiteral("Cancel"), &window);
    pageButton->setGeometry(20, 460, 380, 40);
    window.show();
    auto* sheet = new CustomBottomSheet(QStringLiteral("Cancel Transfer"), QStringLiteral("Cancel this transfer?"), nullptr, &window);
    // open() returns at once instead of running a loop of its own as exec() would, so the test can
    // go on while the sheet is up.
    sheet->open();
    ASSERT_TRUE(test::processEventsUntil([&] { return sheet->isVisible(); }, 30000));

    const QWidget* barrier = window.findChild<QWidget*>(QStringLiteral("modalBarrier"));
    ASSERT_NE(barrier, nullptr);
    EXPECT_TRUE(barrier->isVisible());
    EXPECT_EQ(barrier->geometry(), window.rect());
    // childAt() gives the topmost visible child at a point. Getting the barrier here means it lies
    // above the button and takes the clicks meant for it.
    EXPECT_EQ(window.childAt(pageButton->geometry().center()), barrier);
    window.resize(500, 600);
    // The barrier keeps covering the window when it is resized under an open sheet; otherwise a
    // strip of the page would stay bright and clickable.
    EXPECT_EQ(barrier->geometry(), window.rect());

    EXPECT_FALSE(sheet->testAttribute(Qt::WA_TranslucentBackground));
    // The mask leaves out the two top corners. The middle of the top edge and the bottom left
    // corner stay in, so the sheet is not rounded where it meets the bottom.
    const QRegion shape = sheet->mask();
    EXPECT_FALSE(shape.contains(QPoint(0, 0)));
    EXPECT_FALSE(shape.contains(QPoint(sheet->width() - 1, 0)));
    EXPECT_TRUE(shape.contains(QPoint(sheet->width() / 2, 0)));
    EXPECT_TRUE(shape.contains(QPoint(0, sheet->height() - 1)));

    // No events are processed between closing and the next check, so the barrier must be gone when
    // reject() returns. A deletion left to the event loop would still be found here and would
    // still block the button.
    sheet->reject();
    EXPECT_EQ(window.findChild<QWidget*>(QStringLiteral("modalBarrier")), nullptr);
    EXPECT_EQ(window.childAt(pageButton->geometry().center()), pageButton);
}

}  // namespace
}  // namespace qm
