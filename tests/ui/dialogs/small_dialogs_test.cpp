// The small dialogs: what each shows and what each gives back.
#include "ui/dialogs/small_dialogs.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace qm {
namespace {

// Opens each small dialog without blocking, clicks one of its buttons and checks the outcome at
// once. open() makes this possible: it returns immediately, where exec() would wait for an answer
// the test could no longer give. The message input is judged by its result code and typedText(),
// the notices by their labels and by closing, and the no-files sheet also by the callback it runs.
TEST(MessageInputDialogTest, GivesTheTypedTextOrNothingWhenCancelled) {
    // An empty text and no text are different outcomes: confirming an untouched empty field gives
    // an optional holding an empty string, while cancelling gives std::nullopt even after "draft"
    // was changed to "changed".
    const struct Case {
        std::optional<QString> initial;
        std::optional<QString> typed;  // replaces the field's text when set
        bool confirm;
        std::optional<QString> expected;
    } cases[] = {
        {std::nullopt, std::nullopt, true, QString()},
        {QStringLiteral("draft"), std::nullopt, true, QStringLiteral("draft")},
        {QStringLiteral("draft"), QStringLiteral("line 1\nline 2"), true, QStringLiteral("line 1\nline 2")},
        {QStringLiteral("draft"), QStringLiteral("changed"), false, std::nullopt},
    };
    for (const Case& c : cases) {
        MessageInputDialog dialog(c.initial);
        dialog.open();
        // Checked before typing, since setPlainText replaces the initial text; without one the
        // field starts empty.
        EXPECT_EQ(dialog.field()->toPlainText(), c.initial.value_or(QString()));
        if (c.typed) dialog.field()->setPlainText(*c.typed);
        (c.confirm ? dialog.confirmButton() : dialog.cancelButton())->click();
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.result(), c.confirm ? QDialog::Accepted : QDialog::Rejected);
        EXPECT_EQ(dialog.typedText(), c.expected);
    }
}

TEST(MessageInputDialogTest, ShowsItsTitleHintAndAtLeastThreeLines) {
    MessageInputDialog dialog(std::nullopt);
    QStringList texts;
    for (const QLabel* label : dialog.findChildren<QLabel*>()) texts << label->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("Send as Text File")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Hint: Sends as file when direct text fails")));
    // Measured with the field's own font, so the rule holds at any text size: a line spacing of 17
    // pixels asks for at least 51.
    EXPECT_GE(dialog.field()->minimumHeight(), 3 * dialog.field()->fontMetrics().lineSpacing());
    EXPECT_EQ(dialog.cancelButton()->text(), QStringLiteral("Cancel"));
    EXPECT_EQ(dialog.confirmButton()->text(), QStringLiteral("Confirm"));
}

TEST(Notices, ShowTheirTextsAndCloseWithTheOneButton) {
    CannotOpenFileDialog cannotOpen(QStringLiteral("/tmp/a b.txt"));
    NoPermissionDialog noPermission;
    // The markup in the message shows whether it is taken literally: as rich text the tags would
    // vanish and the words turn bold.
    ErrorDialog error(QStringLiteral("<b>[500] boom</b>"));
    // Holds base class pointers to the dialogs above, so one loop can check all three through the
    // NoticeDialog interface.
    const struct Case {
        NoticeDialog* dialog;
        QString title;
        QString text;
    } cases[] = {
        {&cannotOpen, QStringLiteral("Can't Open File"), QStringLiteral("Cannot open \"/tmp/a b.txt\". File moved or deleted?")},
        {&noPermission, QStringLiteral("Permission Required"), QStringLiteral("Grant required permissions in settings.")},
        {&error, QStringLiteral("Error"), QStringLiteral("<b>[500] boom</b>")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.dialog->titleLabel()->text(), c.title);
        EXPECT_EQ(c.dialog->textLabel()->text(), c.text);
        EXPECT_EQ(c.dialog->closeButton()->text(), QStringLiteral("Close"));
        c.dialog->open();
        c.dialog->closeButton()->click();
        EXPECT_FALSE(c.dialog->isVisible());
    }
    EXPECT_EQ(error.textLabel()->textFormat(), Qt::PlainText);  // the message is shown as it is
    // A bit test: other interaction flags may be set too, as long as the mouse can select the
    // message for copying.
    EXPECT_TRUE(error.textLabel()->textInteractionFlags() & Qt::TextSelectableByMouse);
}

TEST(Notices, TheUnavailableNoticeListsThePlatformsInTheGivenOrder) {
    // The last row is in neither alphabetical nor enumerator-independent order by accident of the
    // dialog: its lines must follow the vector as passed. The first row covers an empty list,
    // which gives no lines.
    const struct Case {
        std::vector<TargetPlatform> platforms;
        QStringList lines;
    } cases[] = {
        {{}, {}},
        {{TargetPlatform::Windows, TargetPlatform::Android},
         {QStringLiteral("- Windows"), QStringLiteral("- Android")}},
        {{TargetPlatform::Fuchsia, TargetPlatform::IOS, TargetPlatform::Linux, TargetPlatform::MacOS},
         {QStringLiteral("- Fuchsia"), QStringLiteral("- iOS"), QStringLiteral("- Linux"), QStringLiteral("- macOS")}},
    };
    for (const Case& c : cases) {
        NotAvailableOnPlatformDialog dialog(c.platforms);
        EXPECT_EQ(dialog.titleLabel()->text(), QStringLiteral("Unavailable"));
        EXPECT_EQ(dialog.textLabel()->text(), QStringLiteral("Supported platforms:"));
        EXPECT_EQ(dialog.platformLines(), c.lines);
        // Title and text account for two labels and each platform adds one: two platforms make
        // four, and an empty list leaves just the two.
        EXPECT_EQ(dialog.findChildren<QLabel*>().size(), 2 + c.lines.size());
    }
}

TEST(Notices, TheNoFilesSheetLeadsBackToTheRootScreen) {
    // A counter rather than a flag, so a callback that ran twice would be noticed.
    int poppedToRoot = 0;
    NoFilesDialog sheet([&] { ++poppedToRoot; });
    EXPECT_EQ(sheet.titleLabel()->text(), QStringLiteral("No Files"));
    EXPECT_EQ(sheet.descriptionLabel()->text(), QStringLiteral("Select at least one file."));
    sheet.open();
    sheet.closeButton()->click();
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_EQ(poppedToRoot, 1);
}

TEST(Notices, TheCannotOpenNoticeOpensAsADialogOnDesktopSystems) {
    QWidget host;
    // Returned as a plain QDialog, so the cast below is what shows which kind was opened.
    QDialog* dialog = CannotOpenFileDialog::open(&host, QStringLiteral("/x"));
    EXPECT_NE(qobject_cast<CannotOpenFileDialog*>(dialog), nullptr);
    EXPECT_TRUE(dialog->isVisible());
    // Closes the dialog while its host still exists; host is destroyed when the test ends.
    dialog->reject();
}

}  // namespace
}  // namespace qm
