// Text previews: the web-address rule, tapped addresses, the cut message text with its "more",
// the text page's copy and the text-file page's read.
#include "core/i18n/translations.h"
#include "support/event_loop.h"
#include "ui/preview/special_text_tap.h"
#include "ui/preview/text_preview_page.h"
#include "ui/preview/text_preview_widget.h"
#include "ui/preview/text_tile_preview_page.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

namespace qm {
namespace {

// Searches from the top-level window, so any widget inside it can be passed. An empty string
// stands for no toast, which lets a test check that nothing was said.
QString toastText(QWidget* window) {
    const auto* toast = window->window()->findChild<QLabel*>(QStringLiteral("toast"));
    return toast ? toast->text() : QString();
}

// The accepted cases also fix two less obvious points: the letter case of the scheme does not
// matter, and more than one port part is let through, as in example.com:8080:9090/x.
TEST(WebAddress, WholeTextMustMatch) {
    const struct Case {
        const char* text;
        bool expected;
    } cases[] = {
        {"https://example.com", true},
        {"HTTP://Example.com/a/b?c=1&d=2", true},
        {"ftp://files.example.org:21/pub", true},
        {"www.example.com", true},
        {"example.com", true},
        {"example.com:8080:9090/x", true},
        {"https://example.com/path_with-~@$#", true},
        {"ftps://example.com", false},        // only http, https and ftp
        {"mailto:someone@example.com", false},
        {"example.c", false},                 // top-level part of at least 2 letters
        {"example.abcdefg", false},           // at most 6
        {"see example.com", false},           // not the whole text
        {"https://example.com/a b", false},
        {"example.com:123456", false},        // ports of 1 to 5 digits
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(isWebAddress(QString::fromUtf8(c.text)), c.expected) << c.text;
}

TEST(SpecialTextTap, OpensAddressesAndSaysWhyOthersAreNotOpened) {
    QWidget window;
    window.resize(400, 500);
    std::vector<QUrl> opened;
    onSpecialTextTap(&window, QStringLiteral("  www.example.com "), [&](const QUrl& url) {
        opened.push_back(url);
        return true;
    });
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], QUrl(QStringLiteral("http://www.example.com")));
    EXPECT_TRUE(toastText(&window).isEmpty());

    // The opener returning false means that the link could not be opened. This notice quotes the
    // text as it was tapped, so two blanks follow the colon, one from the message and one from the
    // text; the notice for an invalid address quotes it trimmed.
    onSpecialTextTap(&window, QStringLiteral(" https://example.com "), [](const QUrl&) { return false; });
    EXPECT_EQ(toastText(&window), QStringLiteral("Cannot open the link:  https://example.com "));

    // The opener must not be reached for a text that is no address, so calling it fails the test.
    onSpecialTextTap(&window, QStringLiteral(" not an address "), [](const QUrl&) {
        ADD_FAILURE() << "nothing to open";
        return true;
    });
    EXPECT_EQ(toastText(&window), QStringLiteral("The text you clicked is not a valid web address: not an address"));
}

// Numbered from 1 and without a line break at the end, so lines(20) is exactly 20 lines and sits
// on the limit tested below.
QString lines(int count) {
    QStringList all;
    for (int i = 1; i <= count; ++i) all << QStringLiteral("line %1").arg(i);
    return all.join(u'\n');
}

TEST(TextPreviewWidget, CutsAfterTheMaximumLinesWithTheOverflowAction) {
    int moreTaps = 0;
    TextPreviewWidget cut(lines(30), 20, TextOverflowAction{QStringLiteral("more"), [&] { ++moreTaps; }});
    cut.resize(300, 100);
    cut.show();
    // Whether the text is cut depends on the laid-out width, so the widget is resized and shown
    // first and the result is waited for.
    ASSERT_TRUE(test::processEventsUntil([&] { return cut.isCut(); }));
    EXPECT_TRUE(cut.text().contains(QStringLiteral("line 19")));
    EXPECT_FALSE(cut.text().contains(QStringLiteral("line 21")));
    EXPECT_TRUE(cut.text().contains(QStringLiteral("… ")));
    EXPECT_TRUE(cut.text().contains(TextPreviewWidget::overflowHref()));
    // The signal is emitted directly, so the test needs no position of the link on screen. The
    // special href has to run the overflow action instead of being opened as an address.
    emit cut.linkActivated(TextPreviewWidget::overflowHref());
    EXPECT_EQ(moreTaps, 1);

    // Wider than needed and no longer than the maximum: shown whole.
    TextPreviewWidget whole(lines(20), 20, TextOverflowAction{QStringLiteral("more"), [] {}});
    whole.resize(300, 100);
    whole.show();
    // Nothing marks the moment when a text was not cut, so events are processed once before the
    // check.
    QApplication::processEvents();
    EXPECT_FALSE(whole.isCut());
    EXPECT_TRUE(whole.text().contains(QStringLiteral("line 20")));

    // One long paragraph wraps into more lines than allowed.
    TextPreviewWidget wrapped(QString(400, u'a').replace(QStringLiteral("aaaa"), QStringLiteral("aaa ")), 2,
                              TextOverflowAction{QStringLiteral("more"), [] {}});
    wrapped.resize(200, 100);
    wrapped.show();
    ASSERT_TRUE(test::processEventsUntil([&] { return wrapped.isCut(); }));
    // The 400 letters become 100 groups of "aaa ", which hold 300 a's; fewer than 300 left means
    // that text was dropped.
    EXPECT_LT(wrapped.text().count(u'a'), 300);
}

// The opener returns false on purpose, so one tap shows both that the address reached it and that
// the failure is reported in a toast on the window.
TEST(TextPreviewWidget, TappedAddressGoesToTheOpener) {
    QWidget window;
    window.resize(400, 500);
    auto* text = new TextPreviewWidget(QStringLiteral("go to https://example.com/x now"), std::nullopt, std::nullopt,
                                       {}, &window);
    std::vector<QUrl> opened;
    text->setUrlOpener([&](const QUrl& url) {
        opened.push_back(url);
        return false;
    });
    EXPECT_TRUE(text->text().contains(QStringLiteral("<a href=\"https://example.com/x\"")));
    emit text->linkActivated(QStringLiteral("https://example.com/x"));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], QUrl(QStringLiteral("https://example.com/x")));
    EXPECT_EQ(toastText(&window), QStringLiteral("Cannot open the link: https://example.com/x"));
}

// The page copies through the function passed in, so the real clipboard is not involved and the
// copied text can be compared with its line break intact.
TEST(TextPreviewPage, CopiesTheWholeTextAndSaysSo) {
    QStringList copied;
    TextPreviewPage page(QStringLiteral("hello\nworld"), [&](const QString& text) { copied << text; });
    page.resize(400, 500);
    EXPECT_EQ(TextPreviewPage::title(), t().general.viewText());
    EXPECT_EQ(page.textWidget()->fullText(), QStringLiteral("hello\nworld"));
    page.copyButton()->click();
    EXPECT_EQ(copied, QStringList{QStringLiteral("hello\nworld")});
    EXPECT_EQ(toastText(&page), QStringLiteral("Copied"));
}

// Each test gets a fixture and so a temporary folder of its own, and file names can't clash
// between tests.
class TextFilePage : public ::testing::Test {
protected:
    QString write(const QString& name, const QByteArray& bytes) {
        const QString path = dir_.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    QTemporaryDir dir_;
};

TEST_F(TextFilePage, ShowsTheTextOrWhyThereIsNone) {
    // The second file exists and can be read, but 0xff occurs nowhere in valid UTF-8, so decoding
    // fails. Its notice differs from the one for a missing file.
    const struct Case {
        const char* name;
        std::optional<QString> path;
        std::optional<QString> text;
        QString notice;
    } cases[] = {
        {"readable", write(QStringLiteral("a.txt"), "héllo\nworld"), QStringLiteral("héllo\nworld"), {}},
        {"not UTF-8", write(QStringLiteral("b.txt"), QByteArray("\xff\xfe\xfa", 3)), std::nullopt,
         QStringLiteral("Could not load the data")},
        {"missing", dir_.filePath(QStringLiteral("gone.txt")), std::nullopt, t().general.fileNotExist()},
    };
    for (const Case& c : cases) {
        TextTilePreviewPage page(c.path);
        // Waits for either outcome, so a wrong one fails in the checks below and not by running
        // out of time. The page is never shown; isVisibleTo() tells whether the notice would be
        // visible, where isVisible() would stay false.
        ASSERT_TRUE(test::processEventsUntil([&] { return page.text() || page.notice()->isVisibleTo(&page); }))
            << c.name;
        EXPECT_EQ(page.text(), c.text) << c.name;
        if (c.text) EXPECT_EQ(page.textView()->toPlainText(), *c.text) << c.name;
        else EXPECT_EQ(page.notice()->text(), c.notice) << c.name;
    }
}

TEST_F(TextFilePage, CopyWorksOnlyOnceTheTextIsRead) {
    // The clipboard is shared by the whole application, so a known text is put there first to
    // notice an unwanted copy.
    QApplication::clipboard()->setText(QStringLiteral("before"));
    TextTilePreviewPage noPath(std::nullopt);
    // Without a path there is nothing to read, so the notice is there straight from the
    // constructor.
    EXPECT_EQ(noPath.notice()->text(), t().general.fileNotExist());
    noPath.copyButton()->click();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("before"));
    EXPECT_TRUE(toastText(&noPath).isEmpty());

    TextTilePreviewPage page(write(QStringLiteral("c.txt"), "copied text"));
    ASSERT_TRUE(test::processEventsUntil([&] { return page.text().has_value(); }));
    page.copyButton()->click();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("copied text"));
    EXPECT_EQ(toastText(&page), t().general.copySuccess());
}

// A file longer than what the page shows: its start is shown and a line says how much of how
// much; a character that the limit cuts is left out rather than failing the read.
TEST_F(TextFilePage, ALongFileShowsItsStartAndSaysSo) {
    constexpr qint64 kShown = TextTilePreviewPage::kShownBytes;
    QByteArray line(79, 'a');
    line += '\n';
    // Whole 80-byte lines as far as they fit; the next statement fills the remainder of the
    // division, under 80 bytes, to land on the limit exactly. Everything is ASCII, so bytes and
    // characters are equal in number.
    QByteArray exact = line.repeated(static_cast<int>(kShown / line.size()));
    exact += QByteArray(static_cast<int>(kShown - exact.size()), 'a');
    // The letter takes two bytes in UTF-8. The first is the last byte within the limit and the
    // second the first one beyond it, so the half character is dropped and kShown - 1 characters
    // remain.
    QByteArray across = exact.left(static_cast<int>(kShown - 1)) + "\xc3\xa9";  // "é" across the limit
    across += line.repeated(static_cast<int>(2 * kShown / line.size()));
    const struct Case {
        const char* name;
        QByteArray bytes;
        qsizetype shownCharacters;
        bool cut;
    } cases[] = {
        {"exactly the limit", exact, kShown, false},
        {"past the limit", across, kShown - 1, true},
    };
    for (const Case& c : cases) {
        TextTilePreviewPage page(write(QString::fromLatin1(c.name), c.bytes));
        ASSERT_TRUE(test::processEventsUntil([&] { return page.text() || page.notice()->isVisibleTo(&page); }))
            << c.name;
        ASSERT_TRUE(page.text().has_value()) << c.name;
        EXPECT_EQ(page.text()->size(), c.shownCharacters) << c.name;
        EXPECT_EQ(page.textView()->toPlainText().size(), c.shownCharacters) << c.name;
        // The limit is inclusive: a file of exactly that size is complete and gets no line about a
        // cut.
        EXPECT_EQ(page.cutNotice()->isVisibleTo(&page), c.cut) << c.name;
        if (!c.cut) continue;
        // The long file has kShown + 1 bytes up to the end of the letter and about 2 * kShown
        // after it, roughly three times the limit: 6.0 MB against 2.0 MB.
        EXPECT_EQ(page.cutNotice()->text(), t().fileViews.textCut(QStringLiteral("2.0 MB"), QStringLiteral("6.0 MB"))) << c.name;
    }
}

}  // namespace
}  // namespace qm
