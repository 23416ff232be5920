// The receive screens against a running server on loopback: a scripted sender offers files or a
// text, the user answers on the real pages, and the sender and the destination folder see it.
#include "core/i18n/locale_settings.h"
#include "core/i18n/translations.h"
#include "receive_fixture.h"
#include "ui/transfer/file_name_input_dialog.h"
#include "ui/transfer/quick_actions_dialog.h"
#include "ui/transfer/receive_file_list.h"
#include "ui/transfer/receive_options_page.h"
#include "ui/transfer/transfer_widgets.h"
#include "ui/views/elided_label.h"

#include <QCheckBox>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTextBrowser>
#include <QToolButton>

namespace qm {
namespace {

using test::processEventsUntil;
using test::Reply;

// The shown child of that name; replaced content lingers hidden until it is deleted.
template <typename Widget>
Widget* visible(const QWidget* page, const char* name) {
    // isVisibleTo asks whether the widget would show if the page did, so this also works for a
    // receive page that lies covered by its options page. isVisible would report every child of a
    // covered page as hidden.
    for (Widget* found : page->findChildren<Widget*>(QString::fromLatin1(name)))
        if (found->isVisibleTo(page)) return found;
    return nullptr;
}

QString textOf(const QWidget* page, const char* name) {
    const auto* label = visible<QLabel>(page, name);
    return label ? label->text() : QStringLiteral("<none>");
}

// Null means that the page does not offer this button now, which the tests use to prove that an
// answer is unavailable.
QPushButton* button(const QWidget* page, const char* name) { return visible<QPushButton>(page, name); }

// The dialog of that kind open above `page`; closed ones linger until they are deleted.
template <typename Dialog>
Dialog* openDialog(const QWidget* page) {
    // Visibility decides and not existence, so null means closed even while the dialog object
    // still waits for its deletion.
    for (Dialog* dialog : page->findChildren<Dialog*>())
        if (dialog->isVisible()) return dialog;
    return nullptr;
}

// Sends the press and release straight to the widget, so their effect is in place when this
// returns. The release lists no held buttons because the left one has just gone up.
void click(QWidget* widget) {
    ASSERT_NE(widget, nullptr);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), widget->mapToGlobal(QPointF(2, 2)), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), widget->mapToGlobal(QPointF(2, 2)), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
    QCoreApplication::sendEvent(widget, &release);
}

// The tests share one pattern: offer starts a sender whose request stays open, shown fetches the
// page on top, the test answers there, and finish waits for the status the sender gets. Answering
// comes before finish, since the request is held until the user or the sender ends it. The helpers
// here reach file rows by file id, because rows are drawn by a delegate and have no child widgets
// to look up.
class ReceivePageTest : public test::ReceiveScreensTest {
protected:
    // Taps a file's checkbox or edit button where the list draws it, as the user does.
    static void tapRow(ReceiveOptionsPage* options, const QString& fileId, bool onCheckbox) {
        ReceiveFileList* list = options->fileList();
        ASSERT_NE(list, nullptr);
        const QModelIndex index = list->files().indexOf(fileId);
        ASSERT_TRUE(index.isValid()) << fileId.toStdString();
        // Scrolling comes first because visualRect is given in viewport coordinates and changes
        // with the scroll position; a row out of view would yield a point outside the viewport.
        list->scrollTo(index);
        const QRect item = list->visualRect(index);
        // The point comes from the delegate's own rectangles, so the tap follows the drawn layout
        // if that changes.
        const QPointF at = (onCheckbox ? ReceiveFileDelegate::checkRect(item) : ReceiveFileDelegate::editRect(item)).center();
        const QPointF global = list->viewport()->mapToGlobal(at);
        QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        // The viewport gets the events, as an item view takes its mouse input there and the point
        // is in viewport coordinates.
        QCoreApplication::sendEvent(list->viewport(), &press);
        QCoreApplication::sendEvent(list->viewport(), &release);
    }
    static void tapCheckbox(ReceiveOptionsPage* options, const QString& fileId) { tapRow(options, fileId, true); }
    static void tapEdit(ReceiveOptionsPage* options, const QString& fileId) { tapRow(options, fileId, false); }
    // An unknown id gives an invalid index, whose data is an empty QVariant: it then reads as an
    // empty name or as not ticked, not as a failure.
    static QVariant shownData(ReceiveOptionsPage* options, const QString& fileId, int role) {
        return options->fileList()->files().indexOf(fileId).data(role);
    }
    static QString nameOf(ReceiveOptionsPage* options, const QString& fileId) { return shownData(options, fileId, Qt::DisplayRole).toString(); }
    static QString stateOf(ReceiveOptionsPage* options, const QString& fileId) {
        return shownData(options, fileId, ReceiveFileListModel::StateTextRole).toString();
    }
    static bool checkedOf(ReceiveOptionsPage* options, const QString& fileId) {
        return shownData(options, fileId, ReceiveFileListModel::SelectedRole).toBool();
    }
};

// Follows one offer from the first screen to the disk. f1 is renamed, f2 skipped and f3 left
// alone, so every outcome of the options page shows up in the answer and in the chosen folder.
TEST_F(ReceivePageTest, ChosenFilesLandRenamedInTheChosenFolder) {
    const std::vector<test::OfferedFile> files = {
        {QStringLiteral("f1"), QStringLiteral("IMG_1.JPG"), "jpeg bytes"},
        {QStringLiteral("f2"), QStringLiteral("notes.txt"), "not wanted"},
        {QStringLiteral("f3"), QStringLiteral("docs/report.pdf"), "%PDF-1.7"},
    };
    auto sender = offer(files);
    auto* page = shown<ReceivePage>();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(textOf(page, "senderAlias"), QStringLiteral("Sender"));
    EXPECT_EQ(textOf(page, "subtitle"), QStringLiteral("wants to send you 3 files."));
    EXPECT_EQ(textOf(page, "fileText"), QStringLiteral("1: IMG_1.JPG\n2: notes.txt\n3: docs/report.pdf"));
    EXPECT_EQ(textOf(page, "modelBadge"), QStringLiteral("Pixel"));
    auto* address = visible<QToolButton>(page, "addressBadge");
    ASSERT_NE(address, nullptr);
    EXPECT_EQ(address->text(), QStringLiteral("#1"));
    click(address);
    EXPECT_EQ(address->text(), QStringLiteral("127.0.0.1"));
    EXPECT_NE(visible<QLabel>(page, "senderIcon"), nullptr);
    saveScreen(*window_, QStringLiteral("receive-files"));

    // Options: another folder, one file skipped, one renamed.
    button(page, "optionsButton")->click();
    auto* options = shown<ReceiveOptionsPage>();
    ASSERT_NE(options, nullptr);
    EXPECT_EQ(options->destinationLabel()->text(), dest());
    pickedFolder_ = std::optional<QString>();  // a cancelled picker changes nothing
    options->pickDestination();
    EXPECT_EQ(session()->destinationDirectory, dest());
    const QString chosen = root_.filePath(QStringLiteral("chosen"));
    ASSERT_TRUE(QDir().mkpath(chosen));
    pickedFolder_ = std::optional(chosen);
    options->pickDestination();
    EXPECT_EQ(session()->destinationDirectory, chosen);
    EXPECT_EQ(options->destinationLabel()->text(), chosen);
    options->pickDestination();  // the picker opens where the files go now, not in the working folder
    // Three picks are recorded: the cancelled one and the first real one both start at dest(),
    // which shows that cancelling moved nothing, and the third starts at the folder picked before
    // it.
    EXPECT_EQ(pickerStartFolders_, QStringList({dest(), dest(), chosen}));

    tapCheckbox(options, QStringLiteral("f2"));
    EXPECT_FALSE(checkedOf(options, QStringLiteral("f2")));
    // The size is that of the offered bytes: "not wanted" has 10 characters, hence 10 B. "jpeg
    // bytes" happens to have 10 too.
    EXPECT_EQ(stateOf(options, QStringLiteral("f2")), QStringLiteral("Skipped - 10 B"));
    tapEdit(options, QStringLiteral("f2"));  // disabled while skipped
    EXPECT_EQ(openDialog<FileNameInputDialog>(options), nullptr);
    EXPECT_EQ(stateOf(options, QStringLiteral("f1")), QStringLiteral("Unchanged - 10 B"));

    tapEdit(options, QStringLiteral("f1"));
    auto* rename = openDialog<FileNameInputDialog>(options);
    ASSERT_NE(rename, nullptr);
    EXPECT_EQ(rename->field()->text(), QStringLiteral("IMG_1.JPG"));
    EXPECT_EQ(textOf(rename, "originalName"), QStringLiteral("Original: IMG_1.JPG"));
    // The blanks around the name are dropped and the offered extension is put back in lower case,
    // so "  holiday  " for IMG_1.JPG is saved as "holiday.jpg".
    rename->field()->setText(QStringLiteral("  holiday  "));
    saveScreen(*rename, QStringLiteral("file-name-input"));
    rename->confirmButton()->click();
    EXPECT_EQ(openDialog<FileNameInputDialog>(options), nullptr);
    EXPECT_EQ(nameOf(options, QStringLiteral("f1")), QStringLiteral("holiday.jpg"));
    EXPECT_EQ(stateOf(options, QStringLiteral("f1")), QStringLiteral("Renamed - 10 B"));
    // Skipping f2 does not take its row or its name away; the list still shows what was offered.
    EXPECT_EQ(nameOf(options, QStringLiteral("f2")), QStringLiteral("notes.txt"));
    saveScreen(*window_, QStringLiteral("receive-options"));

    navigator_->back();  // the options page goes, the receive page stays
    // Comparing pointers proves that this is the same page as before and not a new one built for
    // the offer.
    EXPECT_EQ(shown<ReceivePage>(), page);
    // The offer counts the ticked files only.
    EXPECT_EQ(textOf(page, "subtitle"), QStringLiteral("wants to send you 2 files."));
    button(page, "acceptButton")->click();
    // Accepting opens progress for this very session and takes the receive page off the stack, so
    // there is nothing left to go back to.
    EXPECT_EQ(screens_.progressPages, QStringList{session()->sessionId});
    EXPECT_FALSE(navigator_->canPop());

    const Reply answer = finish(*sender);
    ASSERT_EQ(answer.status, 200) << answer.body.toStdString();
    // All three files are passed, the skipped one too; the check for notes.txt below shows that it
    // still does not land.
    upload(answer.body, files);
    QFile holiday(chosen + QStringLiteral("/holiday.jpg"));
    ASSERT_TRUE(holiday.open(QIODevice::ReadOnly));
    EXPECT_EQ(holiday.readAll(), "jpeg bytes");
    // The offered name holds a folder, and docs is created below the chosen folder to keep it.
    QFile report(chosen + QStringLiteral("/docs/report.pdf"));
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    EXPECT_EQ(report.readAll(), "%PDF-1.7");
    EXPECT_FALSE(QFile::exists(chosen + QStringLiteral("/notes.txt")));
    // The default folder must stay empty, or the change of destination would have reached only
    // part of the files.
    EXPECT_TRUE(QDir(dest()).isEmpty());
}

TEST_F(ReceivePageTest, LongAliasShrinksAndNoModelNoBadge) {
    // Sixty wide letters cannot fit at full size, and the missing model is passed as nullopt to
    // show that the badge is left out, not drawn empty.
    auto sender = offer({{QStringLiteral("f1"), QStringLiteral("a.bin"), "x"}}, QString(60, u'W'), std::nullopt);
    auto* page = shown<ReceivePage>();
    ASSERT_NE(page, nullptr);
    // The condition is never true, so this only runs the event loop until its limit of 50, which
    // gives layout and font fitting time to happen before they are measured.
    processEventsUntil([] { return false; }, 50);
    auto* alias = visible<FittedLabel>(page, "senderAlias");
    ASSERT_NE(alias, nullptr);
    EXPECT_LT(alias->shownPixelSize(), 48);
    // A smaller font alone would not prove the fit, so the text is measured in the font in use
    // against the room inside the label.
    EXPECT_LE(alias->fontMetrics().horizontalAdvance(alias->text()), alias->contentsRect().width());
    EXPECT_EQ(visible<QLabel>(page, "modelBadge"), nullptr);
    saveScreen(*window_, QStringLiteral("receive-long-alias"));
    navigator_->back();
    EXPECT_EQ(finish(*sender).status, 403);
}

TEST_F(ReceivePageTest, DeclineAndBackRefuseTheSender) {
    // Both ways of leaving must look alike to the sender. The second round also shows that a
    // refusal leaves the server free to take the next offer.
    for (const bool byBack : {false, true}) {
        auto sender = offer({{QStringLiteral("f1"), QStringLiteral("a.bin"), "x"}});
        auto* page = shown<ReceivePage>();
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(textOf(page, "subtitle"), QStringLiteral("wants to send you a file."));
        // A single file is listed by its bare name; the "1: " numbering belongs to offers of
        // several files.
        EXPECT_EQ(textOf(page, "fileText"), QStringLiteral("a.bin"));
        if (byBack) navigator_->back();
        else button(page, "declineButton")->click();
        const Reply reply = finish(*sender);
        EXPECT_EQ(reply.status, 403) << byBack;
        EXPECT_EQ(reply.body, R"({"message":"File request declined by recipient"})") << byBack;
        EXPECT_FALSE(navigator_->canPop());
        EXPECT_FALSE(session().has_value());
        EXPECT_TRUE(screens_.progressPages.isEmpty());
    }
}

TEST_F(ReceivePageTest, AcceptFollowsTheSelection) {
    auto sender = offer({{QStringLiteral("f1"), QStringLiteral("a.jpg"), "1"}, {QStringLiteral("f2"), QStringLiteral("b.jpg"), "2"}});
    auto* page = shown<ReceivePage>();
    button(page, "optionsButton")->click();
    auto* options = shown<ReceiveOptionsPage>();
    ASSERT_NE(options, nullptr);
    // Both files start ticked, so one tap on each empties the selection.
    for (const QString& id : {QStringLiteral("f1"), QStringLiteral("f2")}) tapCheckbox(options, id);
    EXPECT_TRUE(selection_.state().empty());
    // The button belongs to the receive page below the options page, so this shows that a covered
    // page follows the selection as well.
    EXPECT_FALSE(button(page, "acceptButton")->isEnabled());
    // One file is enough to accept. f1 stays unticked until the reset below, which therefore has
    // both a skipped and a renamed file to restore.
    tapCheckbox(options, QStringLiteral("f2"));
    EXPECT_TRUE(button(page, "acceptButton")->isEnabled());

    // Renames, then the reset button brings every file back under its offered name.
    tapEdit(options, QStringLiteral("f2"));
    auto* rename = openDialog<FileNameInputDialog>(options);
    ASSERT_NE(rename, nullptr);
    rename->field()->setText(QStringLiteral("z"));
    rename->submit();
    // The state lists ticked files only, as pairs of id and name to save under: f1 is absent, and
    // "z" has gained the extension of b.jpg.
    EXPECT_EQ(selection_.state(), (FileSelection{{QStringLiteral("f2"), QStringLiteral("z.jpg")}}));
    options->findChild<QToolButton*>(QStringLiteral("resetButton"))->click();
    EXPECT_EQ(selection_.state(), (FileSelection{{QStringLiteral("f1"), QStringLiteral("a.jpg")}, {QStringLiteral("f2"), QStringLiteral("b.jpg")}}));
    for (const QString& id : {QStringLiteral("f1"), QStringLiteral("f2")}) {
        EXPECT_TRUE(checkedOf(options, id));
        EXPECT_TRUE(stateOf(options, id).startsWith(QStringLiteral("Unchanged")));
    }

    // Quick actions: a counter with a prefix, padded.
    options->findChild<QToolButton*>(QStringLiteral("quickActionsButton"))->click();
    auto* quick = openDialog<QuickActionsDialog>(options);
    ASSERT_NE(quick, nullptr);
    EXPECT_EQ(quick->action(), QuickActionsDialog::Action::counter);
    quick->prefixField()->setText(QStringLiteral("img_"));
    // The example uses the number 4, so padding is visible at once: img_4.jpg turns into
    // img_04.jpg when the box is ticked.
    EXPECT_EQ(quick->exampleText(), QStringLiteral("Example: img_4.jpg"));
    quick->padZeroBox()->click();
    EXPECT_EQ(quick->exampleText(), QStringLiteral("Example: img_04.jpg"));
    saveScreen(*quick, QStringLiteral("quick-actions-counter"));
    quick->confirmButton()->click();
    // Padding is still on here, yet two files get img_1 and img_2: the two digits of the example
    // are not the width used for this offer.
    EXPECT_EQ(selection_.state(), (FileSelection{{QStringLiteral("f1"), QStringLiteral("img_1.jpg")}, {QStringLiteral("f2"), QStringLiteral("img_2.jpg")}}));
    navigator_->back();
    button(page, "acceptButton")->click();
    const Reply answer = finish(*sender);
    ASSERT_EQ(answer.status, 200);
    // The sender uploads under the names it offered; the new names are known to the receiver alone
    // and show up on disk.
    upload(answer.body, {{QStringLiteral("f1"), QStringLiteral("a.jpg"), "1"}, {QStringLiteral("f2"), QStringLiteral("b.jpg"), "2"}});
    EXPECT_TRUE(QFile::exists(dest() + QStringLiteral("/img_1.jpg")));
    EXPECT_TRUE(QFile::exists(dest() + QStringLiteral("/img_2.jpg")));
}

TEST_F(ReceivePageTest, TypedNamesThatLeaveTheDestinationAreRefused) {
    auto sender = offer({{QStringLiteral("f1"), QStringLiteral("photo.JPG"), "1"}});
    button(shown<ReceivePage>(), "optionsButton")->click();
    auto* options = shown<ReceiveOptionsPage>();
    ASSERT_NE(options, nullptr);
    // Refused are an absolute path, paths that climb out, a control character and a drive prefix.
    // In "album/../../outside" the first ".." only undoes album and the second leaves the
    // destination. A plain subfolder is fine, and an empty name keeps just the extension, giving
    // ".jpg".
    const struct {
        QString typed;
        std::optional<QString> saved;  // none: refused
    } cases[] = {
        {QStringLiteral("/etc/cron.d/evil"), std::nullopt},
        {QStringLiteral("../outside"), std::nullopt},
        {QStringLiteral("album/../../outside"), std::nullopt},
        {QStringLiteral("bad\u0007bell"), std::nullopt},
        {QStringLiteral("C:evil"), std::nullopt},
        {QStringLiteral("album/trip"), QStringLiteral("album/trip.jpg")},
        {QString(), QStringLiteral(".jpg")},
    };
    // The cases run in turn on the same file and the same page, so every round has to end with its
    // dialog closed, or openDialog could find the old one in the next.
    for (const auto& c : cases) {
        tapEdit(options, QStringLiteral("f1"));
        auto* rename = openDialog<FileNameInputDialog>(options);
        ASSERT_NE(rename, nullptr);
        rename->field()->setText(c.typed);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        // Enter goes to the text field as a key press, so this covers the keyboard way of
        // submitting; other tests press the button or call submit.
        QCoreApplication::sendEvent(rename->field(), &enter);
        if (c.saved) {
            EXPECT_EQ(rename->result(), c.saved) << c.typed.toStdString();
            EXPECT_EQ(openDialog<FileNameInputDialog>(options), nullptr);
            // The offer has one file, so the first entry is f1, and its name must be exactly what
            // the dialog returned.
            EXPECT_EQ(selection_.state().front().second, *c.saved);
        } else {
            // A refusal gives no result and leaves the dialog open with its message, so the user
            // can correct the name.
            EXPECT_FALSE(rename->result().has_value()) << c.typed.toStdString();
            EXPECT_TRUE(rename->isVisible()) << c.typed.toStdString();
            EXPECT_TRUE(rename->errorLabel()->isVisible());
            if (c.typed.startsWith(u'/')) saveScreen(*rename, QStringLiteral("file-name-refused"));
            rename->cancelButton()->click();
            EXPECT_EQ(openDialog<FileNameInputDialog>(options), nullptr);
        }
    }
    // A prefix typed in the quick actions is held to the same rule.
    options->findChild<QToolButton*>(QStringLiteral("quickActionsButton"))->click();
    auto* quick = openDialog<QuickActionsDialog>(options);
    ASSERT_NE(quick, nullptr);
    // A prefix that climbs out blocks the confirm button at once, so no name built from it can
    // reach the selection.
    quick->prefixField()->setText(QStringLiteral("../"));
    EXPECT_FALSE(quick->confirmButton()->isEnabled());
    EXPECT_TRUE(quick->errorLabel()->isVisible());
    // Switching to random names makes the bad prefix irrelevant: the button comes back although
    // "../" was never removed.
    quick->randomButton()->click();  // random names need no prefix
    EXPECT_TRUE(quick->confirmButton()->isEnabled());
    EXPECT_TRUE(quick->exampleText().endsWith(QStringLiteral(".jpg")));
    saveScreen(*quick, QStringLiteral("quick-actions-random"));
    quick->reject();
}

TEST_F(ReceivePageTest, FileTextStopsAfterTwoHundredLines) {
    // Tests both sides of the limit. The closing notice appears with exactly 200 files as well,
    // not only once a file has been left out.
    for (const int count : {200, 201}) {
        std::vector<test::OfferedFile> files;
        for (int i = 1; i <= count; ++i) files.push_back({QStringLiteral("f%1").arg(i), QStringLiteral("file%1.bin").arg(i), "x"});
        auto sender = offer(files);
        auto* page = shown<ReceivePage>();
        ASSERT_NE(page, nullptr);
        const QString text = textOf(page, "fileText");
        EXPECT_TRUE(text.startsWith(QStringLiteral("1: file1.bin\n2: file2.bin\n"))) << count;
        EXPECT_TRUE(text.endsWith(QStringLiteral("200: file200.bin\n...Showing max 200 files"))) << count;
        EXPECT_FALSE(text.contains(QStringLiteral("201:"))) << count;
        // The 200 numbered lines have 199 breaks between them, and one more comes before the
        // notice, which makes 200 for both counts.
        EXPECT_EQ(text.count(u'\n'), 200) << count;
        // The subtitle gives the true number of files, 201 included, so the limit shortens the
        // list and not the offer.
        EXPECT_EQ(textOf(page, "subtitle"), QStringLiteral("wants to send you %1 files.").arg(count));
        if (count == 201) saveScreen(*window_, QStringLiteral("receive-many-files"));
        // The offer must be answered before the loop goes round, as the next round makes a new one
        // on the same server.
        button(page, "declineButton")->click();
        EXPECT_EQ(finish(*sender).status, 403);
    }
}

TEST_F(ReceivePageTest, ALargeOfferIsAnsweredWithEveryFile) {
    std::vector<test::OfferedFile> files;
    for (int i = 0; i < 20000; ++i) files.push_back({QStringLiteral("f%1").arg(i), QStringLiteral("IMG_%1.jpg").arg(i), "x"});
    // The selection may still be filling when the page appears. acceptAtOnce does not wait for it,
    // acceptOnceListed does, and decline ends the offer without waiting; the first two must grant
    // the same files.
    enum class Answer { acceptAtOnce, acceptOnceListed, decline };
    for (const Answer answer : {Answer::acceptAtOnce, Answer::acceptOnceListed, Answer::decline}) {
        const int round = static_cast<int>(answer);
        auto sender = offer(files);
        auto* page = shown<ReceivePage>();
        ASSERT_NE(page, nullptr) << round;
        EXPECT_EQ(textOf(page, "subtitle"), QStringLiteral("wants to send you 20000 files.")) << round;
        // Accept has to be usable straight away, without waiting for the names of 20000 files to
        // be worked out.
        ASSERT_TRUE(button(page, "acceptButton")->isEnabled()) << round;
        if (answer == Answer::acceptOnceListed) {
            // Only after filling ends does the state hold an entry for every file, so the size and
            // row checks have to wait for it.
            ASSERT_TRUE(processEventsUntil([&] { return !selection_.filling(); })) << round;
            ASSERT_EQ(selection_.state().size(), files.size()) << round;
            button(page, "optionsButton")->click();
            auto* options = shown<ReceiveOptionsPage>();
            ASSERT_NE(options, nullptr) << round;
            ASSERT_EQ(options->fileList()->files().rowCount(), 20000) << round;
            // Ids run from f0 to f19999, so looking at the last one shows that the list was filled
            // to its end.
            EXPECT_TRUE(checkedOf(options, QStringLiteral("f19999"))) << round;
            EXPECT_EQ(nameOf(options, QStringLiteral("f19999")), QStringLiteral("IMG_19999.jpg")) << round;
            navigator_->back();
        }
        if (answer == Answer::decline) button(page, "declineButton")->click();
        else button(page, "acceptButton")->click();
        const Reply reply = finish(*sender);
        if (answer == Answer::decline) {
            EXPECT_EQ(reply.status, 403) << round;
            EXPECT_FALSE(session().has_value()) << round;
            continue;
        }
        ASSERT_EQ(reply.status, 200) << round;
        // The answer is parsed as the sender would do it. Its size shows that no file was dropped,
        // and its last entry that the order of the offer was kept.
        const auto granted = PrepareUploadResponseDto::fromJson(parseJsonObject(reply.body).value()).value();
        ASSERT_EQ(granted.files.size(), files.size()) << round;
        EXPECT_EQ(granted.files.back().first, QStringLiteral("f19999")) << round;
        ASSERT_TRUE(session().has_value()) << round;
        // The session must agree with the answer: every file is queued, and the last one keeps its
        // offered name as the name to save under.
        EXPECT_EQ(session()->files.queuedCount(), files.size()) << round;
        EXPECT_EQ(session()->file(QStringLiteral("f19999"))->desiredName, QStringLiteral("IMG_19999.jpg")) << round;
        // Nothing is uploaded in this test, so an accepted session would stay open and stand in
        // the way of the next round; it is closed by hand and the pages get time to notice.
        server_->closeSession();
        processEventsUntil([] { return false; }, 50);
    }
}

TEST_F(ReceivePageTest, SingleTextOffers) {
    // Only a text that is a link as a whole counts as one; a sentence with an address in it stays
    // a message and gets no open button.
    const struct {
        QString text;
        bool link;
    } cases[] = {
        {QStringLiteral("https://example.org/a?b=1"), true},
        {QStringLiteral("see http://example.org for more"), false},
    };
    for (const auto& c : cases) {
        // Open: the link goes to the browser and the sender hears that nothing was taken.
        auto sender = offer({{QStringLiteral("t1"), QStringLiteral("t1.txt"), c.text.toUtf8(), c.text}});
        auto* page = shown<ReceivePage>();
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->messageText(), c.text);
        EXPECT_EQ(page->messageIsLink(), c.link);
        EXPECT_EQ(textOf(page, "subtitle"), c.link ? QStringLiteral("Sent a link:") : QStringLiteral("Sent a message:"));
        ASSERT_NE(visible<QTextBrowser>(page, "messageCard"), nullptr);
        EXPECT_EQ(visible<QTextBrowser>(page, "messageCard")->toPlainText(), c.text);
        EXPECT_NE(button(page, "copyButton"), nullptr);
        EXPECT_EQ(button(page, "openButton") != nullptr, c.link);
        // A single text is dealt with on the page itself, so there are no files to choose options
        // for and no accept button; copy, close and, for a link, open take their place.
        EXPECT_EQ(button(page, "optionsButton"), nullptr);
        EXPECT_EQ(button(page, "acceptButton"), nullptr);
        ASSERT_NE(button(page, "closeButton"), nullptr);
        saveScreen(*window_, c.link ? QStringLiteral("receive-link") : QStringLiteral("receive-message"));
        if (c.link) {
            button(page, "openButton")->click();
            EXPECT_EQ(openedUrls_, QList<QUrl>{QUrl(c.text)});
        } else {
            button(page, "closeButton")->click();
        }
        // Opening and closing both end in 204 and not in the 403 of a declined file offer, and
        // both leave no session behind.
        EXPECT_EQ(finish(*sender).status, 204);
        EXPECT_FALSE(navigator_->canPop());
        EXPECT_FALSE(session().has_value());
    }

    // Copy puts the text on the clipboard and accepts it.
    const QString text = QStringLiteral("just a note");
    auto sender = offer({{QStringLiteral("t1"), QStringLiteral("t1.txt"), text.toUtf8(), text}});
    button(shown<ReceivePage>(), "copyButton")->click();
    EXPECT_EQ(QApplication::clipboard()->text(), text);
    // One entry in total: neither round of the loop above led to a progress page, and copying
    // leads to the first.
    EXPECT_EQ(screens_.progressPages.size(), 1);
    const Reply answer = finish(*sender);
    EXPECT_EQ(answer.status, 200);
    // Unlike opening or closing, copying accepts the offer, so the session stays and waits for the
    // sender's upload.
    EXPECT_EQ(session()->status, SessionStatus::sending);
}

TEST_F(ReceivePageTest, LowWindowCompactsOnlyAMessage) {
    // The height of 550 is low enough for the compact layout, while 700 further down is not; the
    // width stays at 800, so height alone makes the difference.
    window_->resize(800, 550);
    const QString text = QStringLiteral("hello there");
    for (const bool message : {true, false}) {
        auto sender = message ? offer({{QStringLiteral("t1"), QStringLiteral("t1.txt"), text.toUtf8(), text}})
                              : offer({{QStringLiteral("f1"), QStringLiteral("a.png"), "x"}});
        auto* page = shown<ReceivePage>();
        ASSERT_NE(page, nullptr);
        processEventsUntil([] { return false; }, 50);
        // The flag is checked together with what it does: compact hides the sender icon and keeps
        // the alias at 32 pixels or less, while a file offer in the same window keeps both at full
        // size.
        EXPECT_EQ(page->isCompact(), message);
        EXPECT_EQ(visible<QLabel>(page, "senderIcon") == nullptr, message);
        EXPECT_EQ(visible<FittedLabel>(page, "senderAlias")->shownPixelSize() <= 32, message);
        if (message) saveScreen(*window_, QStringLiteral("receive-message-compact"));
        navigator_->back();
        finish(*sender);
    }
    // Growing the window leaves the compact layout.
    auto sender = offer({{QStringLiteral("t1"), QStringLiteral("t1.txt"), text.toUtf8(), text}});
    auto* page = shown<ReceivePage>();
    EXPECT_TRUE(page->isCompact());
    window_->resize(800, 700);
    // The layout changes while events are processed, so the test waits for the icon to return, and
    // the generous limit only matters if it never does.
    processEventsUntil([&] { return visible<QLabel>(page, "senderIcon") != nullptr; }, 30000);
    EXPECT_FALSE(page->isCompact());
    navigator_->back();
    finish(*sender);
}

TEST_F(ReceivePageTest, SenderCancelWhileTheOptionsAreOpen) {
    auto sender = offer({{QStringLiteral("f1"), QStringLiteral("a.bin"), "x"}});
    auto* page = shown<ReceivePage>();
    button(page, "optionsButton")->click();
    ASSERT_NE(shown<ReceiveOptionsPage>(), nullptr);
    const QString sessionId = session()->sessionId;
    // The cancel comes from a second request that names the session, while the sender's first
    // request is still waiting for its answer.
    auto cancel = curl({QStringLiteral("-X"), QStringLiteral("POST"), url(ApiRoute::cancel, QStringLiteral("sessionId=") + sessionId)});
    EXPECT_EQ(finish(*cancel).status, 200);
    // The options page went; the receive page shows the notice instead of its answers.
    ASSERT_TRUE(processEventsUntil([&] { return shown<ReceivePage>() == page && button(page, "closeButton") != nullptr; }));
    EXPECT_EQ(textOf(page, "canceledNotice"), QStringLiteral("Sender canceled."));
    EXPECT_EQ(button(page, "acceptButton"), nullptr);
    EXPECT_EQ(button(page, "optionsButton"), nullptr);
    saveScreen(*window_, QStringLiteral("receive-canceled"));
    button(page, "closeButton")->click();
    // The cancelled session is kept until the user closes the notice, and only then is it dropped.
    EXPECT_FALSE(session().has_value());
    EXPECT_FALSE(navigator_->canPop());
    EXPECT_TRUE(cancelNotices_.isEmpty());  // the sender is not contacted
    finish(*sender);
}

TEST_F(ReceivePageTest, ANewOfferDoesNotReachTheCanceledScreenBelow) {
    auto first = offer({{QStringLiteral("f1"), QStringLiteral("old.bin"), "x"}});
    auto* canceled = shown<ReceivePage>();
    button(canceled, "optionsButton")->click();  // keeps the page on the stack when the sender cancels
    auto cancel = curl({QStringLiteral("-X"), QStringLiteral("POST"), url(ApiRoute::cancel, QStringLiteral("sessionId=") + session()->sessionId)});
    EXPECT_EQ(finish(*cancel).status, 200);
    ASSERT_TRUE(processEventsUntil([&] { return button(canceled, "closeButton") != nullptr; }));

    // Another offer takes the place of the cancelled session; the screen left below shows it is
    // gone and can no longer answer anyone.
    const std::vector<test::OfferedFile> files = {{QStringLiteral("g1"), QStringLiteral("new.bin"), "fresh"}};
    auto second = offer(files);
    // The cancelled sender gets 500 and not the 403 of a refusal, since no one declined its offer.
    EXPECT_EQ(finish(*first).status, 500);
    auto* page = shown<ReceivePage>();
    // The new offer has its own page on top; the old one must not be reused, as it may be showing
    // the cancelled notice.
    ASSERT_NE(page, canceled);
    EXPECT_EQ(textOf(page, "fileText"), QStringLiteral("new.bin"));
    processEventsUntil([] { return false; }, 50);
    // The old page now finds no session of its own and falls back to its blank text, although the
    // server does have a session, that of the second offer.
    EXPECT_EQ(textOf(canceled, "noSession"), QStringLiteral("test"));
    button(page, "acceptButton")->click();
    // Accepting removes only the page that answered, so the cancelled one below comes to the top
    // again.
    EXPECT_EQ(shown<ReceivePage>(), canceled);
    const Reply answer = finish(*second);
    ASSERT_EQ(answer.status, 200);
    upload(answer.body, files);
    QFile saved(dest() + QStringLiteral("/new.bin"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), "fresh");
}

TEST_F(ReceivePageTest, SessionClosedElsewhereLeavesABlankPage) {
    // In Arabic: the cancelled-send test sees the English text.
    LocaleSettings::instance().setLocale(AppLocale::ar);
    auto sender = offer({{QStringLiteral("f1"), QStringLiteral("a.bin"), "x"}});
    auto* page = shown<ReceivePage>();
    button(page, "optionsButton")->click();
    auto* options = shown<ReceiveOptionsPage>();
    // The session ends on the server, without any action by the sender or the user on these pages.
    server_->closeSession();
    // The options page lets go of its list and folder label at once, before any events are
    // processed, so nothing on it can act on a session that is gone.
    EXPECT_EQ(options->fileList(), nullptr);
    EXPECT_EQ(options->destinationLabel(), nullptr);
    navigator_->back();
    // The receive page below gets a moment to rebuild itself before its text is read.
    processEventsUntil([] { return false; }, 50);
    EXPECT_EQ(textOf(page, "noSession"), QStringLiteral("اختبار"));
    EXPECT_EQ(button(page, "acceptButton"), nullptr);
    navigator_->back();  // a late answer reaches no one
    EXPECT_FALSE(navigator_->canPop());
    finish(*sender);
    // The locale setting is one shared instance, so English is put back for the tests that run
    // after this one and compare English texts.
    LocaleSettings::instance().setLocale(AppLocale::en);
}

}  // namespace
}  // namespace qm
