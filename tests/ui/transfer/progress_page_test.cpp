// The progress screen over real send and receive sessions, and its counting rules over a session
// record and progress reports fed in directly, with a clock the test moves.
#include "transfer_fixture.h"

#include "core/foundation/json_fields.h"
#include "core/foundation/logger.h"
#include "core/i18n/failure_in_words.h"
#include "core/i18n/locale_settings.h"
#include "core/i18n/text_direction.h"
#include "core/i18n/translations.h"
#include "core/lan/transfer_dtos.h"
#include "core/net/file_write.h"
#include "support/accessibility_check.h"
#include "support/accessibility_events.h"
#include "support/process_runner.h"
#include "support/saved_environment.h"
#include "support/stub_program.h"
#include "support/theme_language_shots.h"
#include "support/toast_text.h"
#include "ui/theme/theme_style.h"
#include "ui/transfer/cancel_session_dialog.h"
#include "ui/transfer/progress_file_model.h"
#include "ui/transfer/transfer_status.h"
#include "ui/window/window_dimensions_controller.h"

#include <QFile>
#include <QListView>
#include <QPointer>
#include <QPixmapCache>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleFactory>
#include <QTemporaryDir>

#include <functional>

#include <fcntl.h>
#include <unistd.h>

namespace qm::test {
namespace {

constexpr qint64 kStart = 1'700'000'000'000;

FileDto dto(const QString& id, qint64 size, const QString& name = {}) {
    FileDto file;
    file.id = id;
    file.fileName = name.isEmpty() ? id + QStringLiteral(".bin") : name;
    file.size = size;
    file.fileType = FileType::other;
    return file;
}

class ProgressPageTest : public TransferScreensTest {
protected:
    void SetUp() override {
        TransferScreensTest::SetUp();
        clock_ = [this] { return now_; };
    }

    // An offer of `files` files of 10 bytes from "Peer", written into `dir` for curl to post.
    static QString writeOffer(const QTemporaryDir& dir, int files) {
        PrepareUploadRequestDto request;
        request.info.alias = QStringLiteral("Peer");
        for (int i = 0; i < files; ++i) request.files.emplace_back(QStringLiteral("f%1").arg(i), dto(QStringLiteral("f%1").arg(i), 10));
        const QString path = dir.filePath(QStringLiteral("offer.json"));
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(jsonBytes(request.toJson()));
        return path;
    }

    // A send session record put straight into the sender: `sizes` of which `skipped` are skipped.
    QString sendingSession(const std::vector<qint64>& sizes, const std::set<size_t>& skipped = {},
                           SessionStatus status = SessionStatus::sending) {
        SendSessionState session;
        session.sessionId = QStringLiteral("local-%1").arg(++sessions_);
        session.status = status;
        session.target = peer(port_);
        session.startTime = kStart;
        session.cancelToken = std::make_shared<SendCancelHandle>();
        for (size_t i = 0; i < sizes.size(); ++i) {
            SendingFile file;
            file.file = dto(QStringLiteral("f%1").arg(i), sizes[i]);
            file.status = skipped.count(i) ? FileStatus::skipped : FileStatus::queue;
            session.files.emplace_back(file.file.id, std::make_shared<const SendingFile>(file));
        }
        sender_->update([&](SendSessions sessions) {
            sessions.emplace(session.sessionId, session);
            return sessions;
        });
        return session.sessionId;
    }
    void setStatus(const QString& id, SessionStatus status) {
        sender_->update([&](SendSessions sessions) {
            sessions.at(id).status = status;
            return sessions;
        });
    }
    ProgressPage* open(const QString& id, bool appBar = false, bool cancelOnLeave = true) {
        senderScreens_.openProgressPage(appBar, cancelOnLeave, id);
        ProgressPage* page = senderWindow_->top<ProgressPage>();
        EXPECT_NE(page, nullptr);
        // The start step runs after the first frame.
        EXPECT_TRUE(processEventsUntil([&] { return page->fileModel()->rowCount() > 0; }));
        return page;
    }
    // Lets a coalesced redraw that would show nothing new run: longer than the screen's redraw
    // interval. A redraw that shows a change is waited for by that change, as its timer can be
    // late on a loaded machine.
    static void settle() { processEventsUntil([] { return false; }, ProgressPage::kRefreshIntervalMs + 60); }
    static bool redrawn(const std::function<bool()>& shown) { return processEventsUntil(shown); }
    CancelSessionDialog* sheet(const ProgressPage* page) const {
        for (CancelSessionDialog* dialog : page->findChildren<CancelSessionDialog*>())
            if (dialog->isVisible()) return dialog;
        return nullptr;
    }

    qint64 now_ = kStart;
    int sessions_ = 0;
};

TEST_F(ProgressPageTest, BeforeTheStartStepTheExpectedSizeIsUnknown) {
    const QString id = sendingSession({1000, 2000});
    ProgressPage page(senderServices(), false, true, id);
    EXPECT_EQ(page.sizeLabel()->text(), QStringLiteral("Size: 0 B/-"));
    EXPECT_EQ(page.countLabel()->text(), QStringLiteral("Files: 0/0"));
    EXPECT_EQ(page.fileModel()->rowCount(), 0);
}

TEST_F(ProgressPageTest, SkippedFilesCountNeitherInTheTotalNorInTheSize) {
    const QString id = sendingSession({1000, 1000, 1000, 1000, 1000}, {1, 3});
    ProgressPage* page = open(id);
    EXPECT_EQ(page->countLabel()->text(), QStringLiteral("Files: 0/3"));
    EXPECT_EQ(page->sizeLabel()->text(), QStringLiteral("Size: 0 B/2.9 KB"));
    ASSERT_EQ(page->fileModel()->rowCount(), 5);
    EXPECT_EQ(page->fileModel()->row(1).status, FileStatus::skipped);
    EXPECT_EQ(ProgressFileDelegate::statusText(page->fileModel()->row(1)), QStringLiteral("Skipped"));
    EXPECT_EQ(ProgressFileDelegate::statusText(page->fileModel()->row(0)), QStringLiteral("Queue"));
    EXPECT_EQ(page->headerTitle()->text(), QStringLiteral("Sending"));
    EXPECT_EQ(page->sessionLabel()->text(), QString());  // no estimate yet
}

TEST_F(ProgressPageTest, SpeedFromTheThresholdAndRemainingTimeAtMostOnceASecond) {
    const QString id = sendingSession({1'000'000, 1'000'000});
    ProgressPage* page = open(id);

    // Below 512,000 bytes: no speed and no remaining time.
    now_ = kStart + 1000;
    progress_.setProgress(id, QStringLiteral("f0"), 0.4);
    ASSERT_TRUE(redrawn([&] { return page->fileModel()->row(0).fraction == 0.4; }));
    EXPECT_FALSE(page->speedLabel()->isVisibleTo(page));
    EXPECT_EQ(page->sessionLabel()->text(), QString());

    // 600,000 bytes after 2 s: 300,000 bytes per second; 1,400,000 bytes left take 4 s.
    now_ = kStart + 2000;
    progress_.setProgress(id, QStringLiteral("f0"), 0.6);
    ASSERT_TRUE(redrawn([&] { return page->fileModel()->row(0).fraction == 0.6; }));
    ASSERT_TRUE(page->speedLabel()->isVisibleTo(page));
    EXPECT_EQ(page->speedLabel()->text(), QStringLiteral("Speed: 293.0 KB/s"));
    EXPECT_EQ(page->sessionLabel()->text(), QStringLiteral("Time remaining: 0:04"));

    // 300 ms later the remaining time stays though the speed moved on.
    now_ = kStart + 2300;
    progress_.setProgress(id, QStringLiteral("f0"), 1.0);
    ASSERT_TRUE(redrawn([&] { return page->fileModel()->row(0).fraction == 1.0; }));
    EXPECT_EQ(page->sessionLabel()->text(), QStringLiteral("Time remaining: 0:04"));
    EXPECT_EQ(page->countLabel()->text(), QStringLiteral("Files: 1/2"));

    // 1000 ms after the last refresh it is computed again: 1,000,000 bytes in 3 s, 1,000,000 left.
    now_ = kStart + 3000;
    progress_.setProgress(id, QStringLiteral("f1"), 0.0);
    progress_.changed();
    redrawn([&] { return page->speedLabel()->text() == QStringLiteral("Speed: 325.5 KB/s"); });
    EXPECT_EQ(page->speedLabel()->text(), QStringLiteral("Speed: 325.5 KB/s"));
    EXPECT_EQ(page->sessionLabel()->text(), QStringLiteral("Time remaining: 0:03"));
    EXPECT_EQ(page->sizeLabel()->text(), QStringLiteral("Size: 976.6 KB/1.9 MB"));
    EXPECT_DOUBLE_EQ(page->totalBar()->progress(), 0.5);

    // Hide and show the details.
    page->detailsButton()->click();
    EXPECT_FALSE(page->countLabel()->isVisibleTo(page));
    EXPECT_EQ(page->detailsButton()->text(), QStringLiteral("Advanced"));
    page->detailsButton()->click();
    EXPECT_TRUE(page->countLabel()->isVisibleTo(page));
    EXPECT_EQ(page->detailsButton()->text(), QStringLiteral("Hide"));
}

TEST_F(ProgressPageTest, SessionLabelsAndFileStatesByStatus) {
    const QString id = sendingSession({10});
    ProgressPage* page = open(id, false, false);
    const struct {
        SessionStatus status;
        QString label;
        QString endButton;
    } cases[] = {
        {SessionStatus::waiting, QString(), QStringLiteral("Done")},
        {SessionStatus::sending, QString(), QStringLiteral("Cancel")},
        {SessionStatus::finished, QStringLiteral("Completed"), QStringLiteral("Done")},
        {SessionStatus::finishedWithErrors, QStringLiteral("Completed with errors"), QStringLiteral("Done")},
        {SessionStatus::canceledBySender, QStringLiteral("Sender canceled"), QStringLiteral("Done")},
        {SessionStatus::canceledByReceiver, QStringLiteral("Receiver canceled"), QStringLiteral("Done")},
    };
    // Each change of state is announced once, by the label (or the screen's title while it is empty).
    AccessibilityEvents heard;
    for (const auto& c : cases) {
        heard.clear();
        setStatus(id, c.status);
        redrawn([&] { return !heard.names(QAccessible::Alert).isEmpty(); });  // announced by the redraw
        settle();  // and nothing more
        EXPECT_EQ(page->sessionLabel()->text(), c.label) << toString(c.status).toStdString();
        EXPECT_EQ(page->endButton()->text(), c.endButton) << toString(c.status).toStdString();
        EXPECT_EQ(heard.names(QAccessible::Alert), QStringList{c.label.isEmpty() ? QStringLiteral("Sending") : c.label})
            << toString(c.status).toStdString();
        EXPECT_EQ(badlyNamedControls(senderWindow_->window.get()), QStringList()) << toString(c.status).toStdString();
    }

    // A failed file of a send that ended with errors: "Error" and why behind the info mark, in the
    // user's words; an error of the whole send above the rows. Why is told by the error's kind and
    // status, whatever words the other device answered with.
    setStatus(id, SessionStatus::finishedWithErrors);
    sender_->update([&](SendSessions sessions) {
        sessions.at(id).changeFileAt(0, [](SendingFile& file) {
            file.status = FileStatus::failed;
            file.error = Error{QStringLiteral("Le fichier n'a pas pu être enregistré"), ErrorKind::httpStatus, 500};
        });
        sessions.at(id).error = Error{QStringLiteral("Занято другой передачей"), ErrorKind::httpStatus, 409};
        return sessions;
    });
    ASSERT_TRUE(redrawn([&] { return page->fileModel()->row(0).status == FileStatus::failed; }));
    const ProgressFileRow& row = page->fileModel()->row(0);
    EXPECT_EQ(ProgressFileDelegate::statusText(row), QStringLiteral("Error"));
    EXPECT_EQ(row.errorMessage, statusInWords(500));
    // A screen reader hears the row's state with its name, and the message as its description.
    const QModelIndex failed = page->fileModel()->index(0);
    EXPECT_EQ(failed.data(Qt::AccessibleTextRole).toString(), QStringLiteral("f0.bin, Error"));
    EXPECT_EQ(failed.data(Qt::AccessibleDescriptionRole).toString(), statusInWords(500));
    EXPECT_TRUE(page->errorLabel()->isVisibleTo(page));
    EXPECT_EQ(page->errorLabel()->text(), statusInWords(409));
}

// Why a file failed reads in the window's language, never as the network library's English, and
// is told by the kind of the error: the same kind in other words (another device's language, a
// library's own wording) reads the same, and words that look like another kind do not count.
TEST_F(ProgressPageTest, WhyAFileFailedReadsInTheUsersWords) {
    // What a write to a full disk reports, as the receiver's disk thread meets it.
    const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0);
    std::uint64_t written = 0;
    const Error fullDisk = writeAllTo(full, "x", written).value_or(Error{});
    ::close(full);
    for (const AppLocale locale : {AppLocale::en, AppLocale::ruRu, AppLocale::ar}) {
        LocaleSettings::instance().setLocale(locale);
        const auto& words = t().progressPage;
        const struct {
            Error error;
            bool receiving;
            QString shown;
        } cases[] = {
            // The other device answered with a status.
            {{QStringLiteral("[500] Could not save file"), ErrorKind::httpStatus, 500}, false, statusInWords(500)},
            {{QStringLiteral("Interner Serverfehler"), ErrorKind::httpStatus, 500}, false, statusInWords(500)},
            {{QStringLiteral("Нет такой передачи"), ErrorKind::httpStatus, 409}, false, statusInWords(409)},
            // The connection broke off, on either side, or was never made.
            {{QStringLiteral("Send failure: Broken pipe"), ErrorKind::connectionCut}, false, words.connectionLost()},
            {{QStringLiteral("Failed to connect to 127.0.0.1 port 9"), ErrorKind::unreachable}, false, words.connectionLost()},
            {{QStringLiteral("SSL certificate problem: self-signed certificate"), ErrorKind::certificate}, false, words.connectionLost()},
            {{QStringLiteral("Operation timed out after 1000 ms"), ErrorKind::timeout}, false, words.connectionLost()},
            {{QStringLiteral("The body ended early: partial message"), ErrorKind::connectionCut}, true, words.connectionLost()},
            {{QStringLiteral("Le corps s'est arrêté en route"), ErrorKind::connectionCut}, true, words.connectionLost()},
            // The sender went quiet.
            {{QStringLiteral("The sender sent nothing for 30 s"), ErrorKind::timeout}, true, words.senderIdle()},
            {{QStringLiteral("Отправитель молчит"), ErrorKind::timeout}, true, words.senderIdle()},
            // This device's disk.
            {fullDisk, true, words.diskFull()},
            {{QStringLiteral("Plus de place sur le disque"), ErrorKind::diskFull}, true, words.diskFull()},
            {{QStringLiteral("No space left on device"), ErrorKind::localFile}, true, words.notSaved()},
            {{QStringLiteral("[500] The body ended early"), ErrorKind::localFile}, true, words.notSaved()},
            {{QStringLiteral("The body ended after 0 of the 1000 bytes offered")}, true, words.notSaved()},
            // Stopped on purpose.
            {{QStringLiteral("Callback aborted"), ErrorKind::cancelled}, false, words.fileCancelled()},
        };
        for (const auto& c : cases) {
            EXPECT_EQ(fileProblemInWords(c.error, c.receiving), c.shown) << c.error.message.toStdString();
        }
    }
    LocaleSettings::instance().setLocale(AppLocale::en);
}

// The receiver cancels while a file goes over, its notice arriving after the cut connection: the
// sender's screen reads "Cancelled" for that file with no technical details, and its history
// keeps it as cancelled, not as not sent.
TEST_F(ProgressPageTest, AFileCutByTheReceiversCancelReadsCancelledAndIsRecordedSo) {
    cancelNoticeDelay_ = std::chrono::milliseconds(300);
    const QString big = sparseFile(QStringLiteral("large.bin"), 512LL << 20);
    clock_ = {};
    QObject context;
    bool ended = false;
    sender_->startSession({convertFilePath(big).value(), chosen(QStringLiteral("after.txt"), "after")}, peer(port_))
        .then(&context, [&](Status) { ended = true; });
    acceptAll();
    ProgressPage* page = nullptr;
    ASSERT_TRUE(processEventsUntil([&] {
        page = senderWindow_->top<ProgressPage>();
        return page && page->fileModel()->rowCount() == 2 && server_->state()->session &&
               receiverProgress_.getProgress(server_->state()->session->sessionId, onlySession().files[0].first) > 0;
    }, 30000));
    server_->cancelSession();
    ASSERT_TRUE(processEventsUntil([&] { return ended; }, 30000));
    EXPECT_EQ(onlySession().status, SessionStatus::canceledByReceiver);
    ASSERT_TRUE(redrawn([&] { return page->fileModel()->row(0).cancelled; }));
    const ProgressFileRow& cut = page->fileModel()->row(0);
    EXPECT_EQ(ProgressFileDelegate::statusText(cut), t().progressPage.fileCancelled());
    EXPECT_FALSE(cut.errorMessage.has_value());
    EXPECT_EQ(page->fileModel()->index(0).data(Qt::AccessibleDescriptionRole), QVariant());
    ASSERT_FALSE(history_->state().empty());
    EXPECT_EQ(history_->state().front().fileName, QStringLiteral("large.bin"));
    EXPECT_EQ(history_->state().front().outcome, SendOutcome::cancelled);
}

// The card counts what went over: a file that failed or was skipped is never done, whatever share
// it reached, so a transfer cut off halfway shows neither a full bar nor all its bytes.
TEST_F(ProgressPageTest, FailedAndSkippedFilesNeverCountAsDone) {
    const QString id = sendingSession({1000, 1000, 1000, 1000}, {3});
    ProgressPage* page = open(id);
    const struct {
        FileStatus status;
        double fraction;
    } files[] = {{FileStatus::finished, 1.0}, {FileStatus::failed, 0.25}, {FileStatus::failed, 1.0}};
    sender_->update([&](SendSessions sessions) {
        for (size_t i = 0; i < std::size(files); ++i)
            sessions.at(id).changeFileAt(i, [&](SendingFile& file) { file.status = files[i].status; });
        return sessions;
    });
    for (size_t i = 0; i < std::size(files); ++i) progress_.setProgress(id, QStringLiteral("f%1").arg(i), files[i].fraction);
    progress_.setProgress(id, QStringLiteral("f3"), 1.0);  // skipped: nothing of it counts
    redrawn([&] { return page->countLabel()->text() == QStringLiteral("Files: 1/3"); });
    EXPECT_EQ(page->countLabel()->text(), QStringLiteral("Files: 1/3"));
    EXPECT_EQ(page->sizeLabel()->text(), QStringLiteral("Size: 2.2 KB/2.9 KB"));
    EXPECT_DOUBLE_EQ(page->totalBar()->progress(), 2250.0 / 3000.0);
}

TEST_F(ProgressPageTest, TenThousandFilesAreRowsOfOneListNotWidgets) {
    const QString id = sendingSession(std::vector<qint64>(10'000, 1024));
    ProgressPage* page = open(id);
    EXPECT_EQ(page->fileModel()->rowCount(), 10'000);
    EXPECT_LT(page->findChildren<QWidget*>().size(), 60);
    EXPECT_TRUE(page->fileList()->uniformItemSizes());

    // A report for one file redraws that row only; a burst of reports is drawn once.
    std::vector<std::pair<int, int>> changed;
    int resets = 0;
    QObject::connect(page->fileModel(), &QAbstractItemModel::dataChanged, page,
                     [&](const QModelIndex& first, const QModelIndex& last) { changed.emplace_back(first.row(), last.row()); });
    QObject::connect(page->fileModel(), &QAbstractItemModel::modelReset, page, [&] { ++resets; });
    for (int i = 1; i <= 20; ++i) progress_.setProgress(id, QStringLiteral("f5000"), i / 40.0);
    redrawn([&] { return !changed.empty(); });
    settle();  // no second redraw follows
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0], std::make_pair(5000, 5000));
    EXPECT_EQ(resets, 0);
    EXPECT_DOUBLE_EQ(page->fileModel()->row(5000).fraction, 0.5);

    // Files far apart that change before one redraw are told as their own runs, whether the
    // session record or a progress report moved them; the totals follow without a recount.
    changed.clear();
    sender_->update([&](SendSessions sessions) {
        for (const size_t i : {10u, 11u, 9000u})
            sessions.at(id).changeFileAt(i, [](SendingFile& file) { file.status = FileStatus::finished; });
        return sessions;
    });
    progress_.setProgress(id, QStringLiteral("f12"), 1.0);
    progress_.setProgress(id, QStringLiteral("f9999"), 0.25);
    redrawn([&] { return changed.size() >= 3; });
    settle();
    EXPECT_EQ(changed, (std::vector<std::pair<int, int>>{{10, 12}, {9000, 9000}, {9999, 9999}}));
    EXPECT_EQ(resets, 0);
    ProgressTotals recounted;
    for (int i = 0; i < page->fileModel()->rowCount(); ++i) recounted += progressShare(page->fileModel()->row(i));
    EXPECT_EQ(page->fileModel()->totals(), recounted);
    EXPECT_EQ(recounted.finishedFiles, 4);
    EXPECT_EQ(recounted.bytesDone, 4 * 1024 + 512 + 256);

    // A redraw with nothing new tells the view nothing.
    changed.clear();
    progress_.changed();
    settle();
    EXPECT_TRUE(changed.empty());
}

// Narrowing the window from the default to the smallest keeps every row as wide as the list, so
// no row's end goes out of sight behind a sideways scroll.
TEST_F(ProgressPageTest, RowsFollowTheListWidthWhenTheWindowNarrows) {
    QWidget* window = senderWindow_->window.get();
    window->resize(kDefaultWindowSize);
    ProgressPage* page = open(sendingSession({1024, 2048}));
    settle();
    QListView* list = page->fileList();
    for (const QSize size : {kMinimumWindowSize, kDefaultWindowSize, kMinimumWindowSize}) {
        SCOPED_TRACE(size.width());
        window->resize(size);
        settle();
        EXPECT_FALSE(list->horizontalScrollBar()->isVisible());
        EXPECT_EQ(list->horizontalScrollBar()->maximum(), 0);
        EXPECT_EQ(list->visualRect(page->fileModel()->index(0)).width(), list->viewport()->width());
    }
}

// The program's style and theme for one test: whatever it draws comes back as it was after.
class ProgramLook {
public:
    ProgramLook() {
        useFusionStyle();
        applyTheme(*qApp, getTheme(ColorMode::system, Brightness::light, nullptr));
    }
    ~ProgramLook() {
        qApp->setStyleSheet(sheet_);
        QApplication::setPalette(palette_);
        QApplication::setStyle(QStyleFactory::create(style_));
    }

private:
    QString style_ = QApplication::style()->name();
    QPalette palette_ = QApplication::palette();
    QString sheet_ = qApp->styleSheet();
};

// Each session opens a new screen whose list scrolls; once the first has drawn its scroll bar,
// the next ones take the same pixmaps from the cache rather than adding their own. The cache is
// kept to room for 32 small pixmaps: a pixmap put in after the first screens is pushed out only
// if the next screens add more than that.
TEST_F(ProgressPageTest, NewScreensDrawTheirScrollBarsWithoutGrowingThePixmapCache) {
    const ProgramLook look;
    const int limitKib = QPixmapCache::cacheLimit();
    QPixmapCache::setCacheLimit(32);
    const auto showOne = [this] {
        ProgressPage* page = open(sendingSession(std::vector<qint64>(50, 1024), {}, SessionStatus::finished));
        settle();
        EXPECT_TRUE(page->fileList()->verticalScrollBar()->isVisible());
        senderWindow_->window->grab();
        senderWindow_->navigator->popToRoot();
        EXPECT_TRUE(processEventsUntil([this] { return !senderWindow_->navigator->canPop(); }));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    for (int i = 0; i < 2; ++i) showOne();
    const QString marker = QStringLiteral("qm-test-marker");
    QPixmap small(8, 8);
    small.fill(Qt::red);
    EXPECT_TRUE(QPixmapCache::insert(marker, small));
    for (int i = 0; i < 20; ++i) showOne();
    QPixmap found;
    EXPECT_TRUE(QPixmapCache::find(marker, &found));
    QPixmapCache::remove(marker);
    QPixmapCache::setCacheLimit(limitKib);
}

TEST_F(ProgressPageTest, LeavingFollowsTheStatusAndCancelOnLeave) {
    const struct {
        bool cancelOnLeave;
        SessionStatus status;
        bool asks;
        bool sessionKept;
    } cases[] = {
        {false, SessionStatus::sending, false, true},
        {false, SessionStatus::finishedWithErrors, false, true},
        {false, SessionStatus::canceledByReceiver, false, false},
        {true, SessionStatus::finishedWithErrors, false, false},
        {true, SessionStatus::sending, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(toString(c.status).toStdString() + (c.cancelOnLeave ? " cancel on leave" : ""));
        const QString id = sendingSession({10}, {}, c.status);
        ProgressPage* page = open(id, !c.cancelOnLeave, c.cancelOnLeave);
        senderWindow_->navigator->back();
        CancelSessionDialog* asked = sheet(page);
        EXPECT_EQ(asked != nullptr, c.asks);
        if (asked) {
            // "Continue" keeps the screen and the transfer; asking again and cancelling ends both.
            asked->continueButton()->click();
            processEventsUntil([] { return false; }, 20);
            EXPECT_EQ(senderWindow_->top<ProgressPage>(), page);
            EXPECT_EQ(sender_->state().count(id), 1u);
            senderWindow_->navigator->back();
            ASSERT_NE(sheet(page), nullptr);
            sheet(page)->cancelButton()->click();
        }
        EXPECT_EQ(sender_->state().count(id), c.sessionKept ? 1u : 0u);
        EXPECT_FALSE(senderWindow_->navigator->canPop());
        sender_->closeSession(id);
    }
}

TEST_F(ProgressPageTest, ARunningSendIsCancelledFromItsScreenAndTheReceiverHearsOfIt) {
    const QString big = sparseFile(QStringLiteral("large.bin"), 512LL << 20);
    clock_ = {};  // real sessions carry real times
    sender_->startSession({convertFilePath(big).value(), chosen(QStringLiteral("after.txt"), "after")}, peer(port_));
    acceptAll();
    ProgressPage* page = nullptr;
    ASSERT_TRUE(processEventsUntil([&] {
        page = senderWindow_->top<ProgressPage>();
        return page && page->fileModel()->rowCount() == 2 && page->fileModel()->row(0).status == FileStatus::sending;
    }, 30000));
    EXPECT_FALSE(senderWindow_->navigator->widget(1)->findChild<SendPage*>());  // the send screen made way
    EXPECT_EQ(page->fileModel()->row(0).name, QStringLiteral("large.bin"));
    EXPECT_EQ(page->endButton()->text(), QStringLiteral("Cancel"));

    page->endButton()->click();
    ASSERT_NE(sheet(page), nullptr);
    sheet(page)->cancelButton()->click();
    EXPECT_TRUE(sender_->state().empty());
    EXPECT_FALSE(senderWindow_->navigator->canPop());
    ASSERT_TRUE(processEventsUntil([&] {
        return server_->state()->session && server_->state()->session->status == SessionStatus::canceledBySender;
    }, 30000));
}

TEST_F(ProgressPageTest, AQuickSaveReceiveShowsItsFilesAndClosesWhenAllArrived) {
    settings_.quickSave = true;
    clock_ = {};
    sender_->startSession({chosen(QStringLiteral("one.txt"), "one"), chosen(QStringLiteral("two.txt"), "two")},
                          peer(port_));
    ProgressPage* page = nullptr;
    ASSERT_TRUE(processEventsUntil([&] { return (page = receiverWindow_->top<ProgressPage>()) != nullptr; }, 30000));
    EXPECT_EQ(page->title(), QStringLiteral("Receiving"));
    EXPECT_EQ(page->headerTitle()->text(), QStringLiteral("Receiving"));
    EXPECT_EQ(page->fileList()->accessibleName(), QStringLiteral("Receiving"));  // not "Sending"
    EXPECT_EQ(badlyNamedControls(receiverWindow_->window.get()), QStringList());
    // The receive session closes itself once both files are in, and pops the screen.
    ASSERT_TRUE(processEventsUntil([&] { return !receiverWindow_->navigator->canPop(); }, 30000));
    EXPECT_TRUE(QFileInfo::exists(dest_ + QStringLiteral("/two.txt")));
}

TEST_F(ProgressPageTest, TheScreenOfACancelledReceiveMakesWayForTheOfferThatReplacesIt) {
    settings_.quickSave = true;
    const QString base = QStringLiteral("http://127.0.0.1:%1/api/parcelnet/v2/").arg(port_);
    QTemporaryDir dir;
    const QString offer = writeOffer(dir, 3);
    const auto offerAndCancel = [&] {
        const auto answer = parseJsonObject(runProcess(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("--data-binary"),
                                                                               u'@' + offer, base + QStringLiteral("prepare-upload")}).out);
        const QString sessionId = PrepareUploadResponseDto::fromJson(answer.value()).value().sessionId;
        runProcess(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("-X"), QStringLiteral("POST"),
                                            base + QStringLiteral("cancel?sessionId=") + sessionId});
        EXPECT_EQ(server_->state()->session->status, SessionStatus::canceledBySender);
    };

    // The cancelled session's screen stays for the user to see, until the next offer replaces it.
    offerAndCancel();
    ProgressPage* first = receiverWindow_->top<ProgressPage>();
    ASSERT_NE(first, nullptr);
    const QPointer<ProgressPage> firstPage(first);
    for (int round = 0; round < 3; ++round) offerAndCancel();
    EXPECT_EQ(receiverWindow_->navigator->count(), 2);  // home and the newest session's screen
    ASSERT_TRUE(processEventsUntil([&] { return firstPage.isNull(); }));
    ProgressPage* newest = receiverWindow_->top<ProgressPage>();
    ASSERT_NE(newest, nullptr);
    EXPECT_FALSE(newest->sessionGone());
}

TEST_F(ProgressPageTest, FilesThatNeverStartedReadCancelledOnBothSides) {
    // The receiver: the sender offers three files and cancels before any arrives.
    settings_.quickSave = true;
    const QString base = QStringLiteral("http://127.0.0.1:%1/api/parcelnet/v2/").arg(port_);
    PrepareUploadRequestDto request;
    request.info.alias = QStringLiteral("Peer");
    for (int i = 0; i < 3; ++i) request.files.emplace_back(QStringLiteral("f%1").arg(i), dto(QStringLiteral("f%1").arg(i), 10));
    QTemporaryDir dir;
    const QString offer = dir.filePath(QStringLiteral("offer.json"));
    QFile out(offer);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(jsonBytes(request.toJson()));
    out.close();
    const auto answer = parseJsonObject(runProcess(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("--data-binary"),
                                                                           u'@' + offer, base + QStringLiteral("prepare-upload")}).out);
    const QString remote = PrepareUploadResponseDto::fromJson(answer.value()).value().sessionId;
    ProgressPage* received = nullptr;
    ASSERT_TRUE(processEventsUntil([&] {
        received = receiverWindow_->top<ProgressPage>();
        return received && received->fileModel()->rowCount() == 3;
    }));
    EXPECT_EQ(ProgressFileDelegate::statusText(received->fileModel()->row(0)), QStringLiteral("Queue"));
    runProcess(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("-X"), QStringLiteral("POST"),
                                        base + QStringLiteral("cancel?sessionId=") + remote});
    ASSERT_TRUE(redrawn([&] { return received->fileModel()->row(0).cancelled; }));
    for (int i = 0; i < 3; ++i) {
        const ProgressFileRow& row = received->fileModel()->row(i);
        EXPECT_EQ(ProgressFileDelegate::statusText(row), t().progressPage.fileCancelled()) << i;
        EXPECT_EQ(received->fileModel()->index(i).data(Qt::AccessibleTextRole).toString(),
                  row.name + QStringLiteral(", ") + t().progressPage.fileCancelled());
    }
    EXPECT_EQ(received->fileModel()->totals().finishedFiles, 0);

    // The sender: the receiver gave up after the first file; the skipped one stays skipped.
    const QString id = sendingSession({10, 10, 10}, {2});
    ProgressPage* page = open(id, false, false);
    sender_->update([&](SendSessions sessions) {
        sessions.at(id).changeFileAt(0, [](SendingFile& file) { file.status = FileStatus::finished; });
        return sessions;
    });
    setStatus(id, SessionStatus::canceledByReceiver);
    ASSERT_TRUE(redrawn([&] { return page->fileModel()->row(1).cancelled; }));
    EXPECT_EQ(ProgressFileDelegate::statusText(page->fileModel()->row(0)), QStringLiteral("Done"));
    EXPECT_EQ(ProgressFileDelegate::statusText(page->fileModel()->row(1)), t().progressPage.fileCancelled());
    EXPECT_EQ(ProgressFileDelegate::statusText(page->fileModel()->row(2)), QStringLiteral("Skipped"));
}

class ProgressPageIdleSenderTest : public ProgressPageTest {
protected:
    std::chrono::milliseconds senderIdleLimit() const override { return std::chrono::milliseconds(600); }
};

// An accepted offer whose files never come ends after the idle limit; the progress screen stays
// and says why, and the server takes the next offer.
TEST_F(ProgressPageIdleSenderTest, AnOfferWhoseFilesNeverComeEndsAndItsScreenSaysWhy) {
    settings_.quickSave = true;
    clock_ = {};
    QTemporaryDir dir;
    const QString offer = writeOffer(dir, 1);
    const auto offerOnce = [&] {
        return runProcess(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("-o"), QStringLiteral("/dev/null"),
                                                   QStringLiteral("-w"), QStringLiteral("%{http_code}"), QStringLiteral("--data-binary"),
                                                   u'@' + offer, QStringLiteral("http://127.0.0.1:%1/api/parcelnet/v2/prepare-upload").arg(port_)})
            .out;
    };

    ASSERT_EQ(offerOnce(), "200");
    ProgressPage* page = receiverWindow_->top<ProgressPage>();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(processEventsUntil([&] { return page->endReasonLabel()->isVisibleTo(page); }, 30000));
    EXPECT_TRUE(page->sessionGone());
    EXPECT_EQ(page->endReasonLabel()->text(), QStringLiteral("The transfer failed: the sender sent nothing for 30 seconds."));
    EXPECT_EQ(page->endReasonLabel()->accessibleName(), page->endReasonLabel()->text());
    EXPECT_TRUE(page->returnButton()->isVisibleTo(page));
    EXPECT_EQ(badlyNamedControls(receiverWindow_->window.get()), QStringList());
    EXPECT_EQ(offerOnce(), "200") << "the server takes the next offer";
}

// A received file handed to a system that cannot open it (its application needs a terminal there
// is none of) says so, instead of nothing happening.
TEST_F(ProgressPageTest, AReceivedFileTheSystemCannotOpenSaysSo) {
    const test::FailingSystemOpener failingOpener;
    systemOpener_ = true;
    clock_ = {};

    // A large file after it keeps the receive open, as it would be while the user looks.
    const QString big = sparseFile(QStringLiteral("large.bin"), 512LL << 20);
    sender_->startSession({chosen(QStringLiteral("notes.log"), "line"), convertFilePath(big).value()}, peer(port_));
    acceptAll();
    receiverScreens_.openProgressPage(server_->state()->session->sessionId);
    ProgressPage* page = nullptr;
    ASSERT_TRUE(processEventsUntil([&] {
        page = receiverWindow_->top<ProgressPage>();
        return page && page->fileModel()->rowCount() == 2 && page->fileModel()->row(0).path.has_value();
    }, 30000));
    emit page->fileList()->clicked(page->fileModel()->index(0));
    const QString said = t().previews.openFailed(isolateValue(QStringLiteral("notes.log")));
    // The window's toast: the screen itself goes once the large file is in.
    const QWidget& window = *receiverWindow_->window;
    EXPECT_TRUE(processEventsUntil([&] { return toastText(window) == said; }, 30000)) << toastText(window).toStdString();
    if (server_->state()->session) server_->cancelSession();
}

TEST_F(ProgressPageTest, WithoutTheSessionOnlyTheWayBackRemains) {
    const QString id = sendingSession({10}, {}, SessionStatus::finishedWithErrors);
    ProgressPage* page = open(id);
    senderWindow_->navigator->push(new QLabel(QStringLiteral("above")), QStringLiteral("above"));
    sender_->closeSession(id);
    redrawn([&] { return page->returnButton()->isVisibleTo(page); });
    ASSERT_TRUE(page->returnButton()->isVisibleTo(page));
    EXPECT_EQ(page->returnButton()->text(), QStringLiteral("Transfer complete. Tap to return"));
    page->returnButton()->click();
    EXPECT_FALSE(senderWindow_->navigator->canPop());
}

// Counts the warm pixels of `area`: red well above green and blue, as the warning colour of a
// failed file has and the primary, muted and grey states have not.
int warmPixels(const QImage& picture, const QRect& area) {
    int warm = 0;
    const QRect inside = area.intersected(picture.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QColor pixel = picture.pixelColor(x, y);
            if (pixel.red() > pixel.green() + 50 && pixel.red() > pixel.blue() + 50) ++warm;
        }
    }
    return warm;
}

// The progress screen as pictures, light and dark, English and Arabic: a send that ended with
// errors draws its failed file's state in the warning colour beside a done one that has none; after
// a cancel, the files it stopped read "Cancelled", drawn as no error.
class ProgressScreenshots : public ProgressPageTest {};

TEST_F(ProgressScreenshots, AFailedFileStandsOutBesideADoneOneAndACancelIsNoError) {
    inEveryThemeAndLanguage([this](const ThemeLanguage& shot) {
        const Strings& words = t();
        for (const SessionStatus ending : {SessionStatus::finishedWithErrors, SessionStatus::canceledBySender}) {
            const bool cancelled = ending == SessionStatus::canceledBySender;
            SCOPED_TRACE(cancelled ? "cancelled" : "ended with errors");
            const QString id = QStringLiteral("shot-%1-%2").arg(shot.tag()).arg(static_cast<int>(ending));
            ProgressPage* page = openSendingProgress(id);
            ASSERT_NE(page, nullptr);
            QWidget* window = senderWindow_->window.get();
            window->resize(kDefaultWindowSize);
            setStatus(id, ending);
            ASSERT_TRUE(redrawn([&] {
                return page->fileModel()->rowCount() == 5 && page->fileModel()->row(1).cancelled == cancelled &&
                       page->endButton()->text() == words.general.done();
            }));
            settleForPicture();
            const QImage picture = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
            const QString name = cancelled ? QStringLiteral("progress-cancelled-") : QStringLiteral("progress-failed-file-");
            keepPicture(picture, name + shot.tag());
            EXPECT_EQ(page->fileList()->layoutDirection(), shot.locale == AppLocale::ar ? Qt::RightToLeft : Qt::LeftToRight);
            // Each row's second line, where its state is drawn.
            const auto stateLine = [&](int row) {
                const QRect rect = page->fileList()->visualRect(page->fileModel()->index(row));
                const QRect lower(rect.left(), rect.center().y(), rect.width(), rect.height() / 2);
                return QRect(page->fileList()->viewport()->mapTo(window, lower.topLeft()), lower.size());
            };
            const ProgressFileRow& done = page->fileModel()->row(0);
            const ProgressFileRow& failed = page->fileModel()->row(1);
            EXPECT_EQ(ProgressFileDelegate::statusText(done), words.general.done());
            EXPECT_EQ(warmPixels(picture, stateLine(0)), 0);
            EXPECT_EQ(ProgressFileDelegate::statusText(failed), cancelled ? words.progressPage.fileCancelled() : words.general.error());
            if (cancelled) EXPECT_EQ(warmPixels(picture, stateLine(1)), 0);
            else EXPECT_GE(warmPixels(picture, stateLine(1)), 10);
            sender_->closeSession(id);
        }
    });
}

}  // namespace
}  // namespace qm::test
