// Opening a file with the desktop: a type no application takes, a refused hand-over, and a desktop
// without the look-up program.
#include "ui/dialogs/open_file.h"

#include "core/i18n/translations.h"
#include "support/event_loop.h"
#include "ui/dialogs/small_dialogs.h"

#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QUrl>
#include <QWidget>

#include <gtest/gtest.h>

namespace qm {
namespace {

// A shell program `name` in `dir` that records its arguments in NAME.args, then runs `rest`.
QString program(const QTemporaryDir& dir, const QString& name, const QString& rest) {
    // The full path serves three purposes: the file to write, the stem of the .args file, and the
    // value returned for the caller to run.
    const QString script = dir.filePath(name);
    QFile out(script);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    // Only the header goes through arg(); rest is appended afterwards, so percent signs in it are
    // left alone. For a script named none the arguments land in none.args beside it, and each run
    // overwrites the previous ones.
    out.write((QStringLiteral("#!/bin/sh\necho \"$@\" > \"%1.args\"\n").arg(script) + rest).toUtf8());
    // Closed before anything runs it: the text has to reach the disk, and Linux refuses to execute
    // a file that is still open for writing.
    out.close();
    out.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return script;
}

// A stand-in for xdg-mime that prints `answer`.
QString handlerQuery(const QTemporaryDir& dir, const QString& name, const QString& answer) {
    // arg() replaces only numbered markers, so the shell's %s survives. The answer sits in single
    // quotes and must not contain one itself. printf adds no line end, so the answer is printed
    // exactly as given, with or without its own newline.
    return program(dir, name, QStringLiteral("printf '%s' '%1'\n").arg(answer));
}

TEST(OpenFileTest, TellsWhenNoApplicationTakesTheFileOrTheDesktopRefusesIt) {
    QTemporaryDir dir;
    const QString notes = dir.filePath(QStringLiteral("notes.txt"));
    // Creates an empty file; the temporary QFile closes it again at the end of the statement.
    QFile(notes).open(QIODevice::WriteOnly);
    // An empty answer means a toast and no hand-over. A look-up program that doesn't exist is no
    // such answer: the file is still handed over. The notice appears only when the desktop was
    // asked and returned false.
    const struct Case {
        const char* name;
        QString query;  // the look-up program
        bool desktopOpens;
        bool handedOver;
        bool toast;
        bool notice;
    } cases[] = {
        {"no application", handlerQuery(dir, QStringLiteral("none"), QString()), true, false, true, false},
        {"an application", handlerQuery(dir, QStringLiteral("editor"), QStringLiteral("editor.desktop\n")), true, true,
         false, false},
        {"no look-up program", dir.filePath(QStringLiteral("missing")), true, true, false, false},
        {"refused", handlerQuery(dir, QStringLiteral("refusing"), QStringLiteral("editor.desktop")), false, true, false,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        window.resize(400, 500);
        std::vector<QUrl> handed;
        bool asked = false;
        // no-opener is never created in dir, so the file reaches the callback, which records the
        // URL and answers as the row says.
        openFileWith(&window, notes,
                 DesktopOpener{c.query, dir.filePath(QStringLiteral("no-opener")), [&](const QUrl& url) {
                                   asked = true;
                                   handed.push_back(url);
                                   return c.desktopOpens;
                               }});
        const auto toast = [&] { return window.findChild<QLabel*>(QStringLiteral("toast")); };
        const auto notice = [&] { return window.findChild<CannotOpenFileDialog*>(); };
        // The look-up runs as a separate process, so the outcome comes later. Either sign ends the
        // wait, and the checks below then make sure it was the right one.
        ASSERT_TRUE(test::processEventsUntil([&] { return asked || toast() != nullptr; }));
        EXPECT_EQ(!handed.empty(), c.handedOver);
        if (c.handedOver) {
            EXPECT_EQ(handed.front(), QUrl::fromLocalFile(notes));
        }
        ASSERT_EQ(toast() != nullptr, c.toast);
        if (c.toast) {
            EXPECT_EQ(toast()->text(), t().previews.noApplication(QStringLiteral("notes.txt")));
        }
        EXPECT_EQ(notice() != nullptr, c.notice);
    }
    // Left behind by the first row. It shows how the look-up program is called; trimmed() removes
    // the newline that echo adds.
    QFile args(dir.filePath(QStringLiteral("none.args")));
    ASSERT_TRUE(args.open(QIODevice::ReadOnly));
    EXPECT_EQ(args.readAll().trimmed(), "query default text/plain");
}

// A stand-in for xdg-open that says `complaint` and ends with `exitCode`.
QString fileOpener(const QTemporaryDir& dir, const QString& name, const QString& complaint, int exitCode) {
    // The second arg() fills the lowest marker still present, so a complaint must not contain a
    // numbered marker of its own. With exit code 4 the script ends in "exit 4" after writing the
    // complaint to its error output.
    return program(dir, name, QStringLiteral("echo '%1' >&2\nexit %2\n").arg(complaint).arg(exitCode));
}

TEST(OpenFileTest, SaysSoWhenTheSystemOpenerFails) {
    QTemporaryDir dir;
    const QString notes = dir.filePath(QStringLiteral("notes.txt"));
    QFile(notes).open(QIODevice::WriteOnly);
    const QString editor = handlerQuery(dir, QStringLiteral("editor"), QStringLiteral("vim.desktop"));
    const struct Case {
        const char* name;
        QString opener;
        bool toast;
    } cases[] = {
        {"opened", fileOpener(dir, QStringLiteral("opens"), QString(), 0), false},
        {"no terminal for the application", fileOpener(dir, QStringLiteral("fails"), QStringLiteral("x-terminal-emulator: not found"), 4),
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        window.resize(400, 500);
        bool desktopAsked = false;
        // The assignment is also the return value, so the callback would report success if it were
        // asked.
        openFileWith(&window, notes, DesktopOpener{editor, c.opener, [&](const QUrl&) { return desktopAsked = true; }});
        QFile args(c.opener + QStringLiteral(".args"));
        // The script creates this file as its first act, so its existence shows that the opener
        // was started, not that it has finished.
        ASSERT_TRUE(test::processEventsUntil([&] { return args.exists(); }));
        const auto toast = [&] { return window.findChild<QLabel*>(QStringLiteral("toast")); };
        // The result is ignored because a missing toast can't be waited for: the successful row
        // just gives one 500 ms to turn up, while the failing row may take up to ten seconds.
        test::processEventsUntil([&] { return toast() != nullptr; }, c.toast ? 10000 : 500);
        ASSERT_EQ(toast() != nullptr, c.toast);
        if (c.toast) {
            EXPECT_EQ(toast()->text(), t().previews.openFailed(QStringLiteral("notes.txt")));
        }
        EXPECT_FALSE(desktopAsked) << "the opener took it";
        EXPECT_EQ(window.findChild<CannotOpenFileDialog*>(), nullptr);
        ASSERT_TRUE(args.open(QIODevice::ReadOnly));
        // The opener receives the plain local path as its only argument, not a file URL.
        EXPECT_EQ(args.readAll().trimmed(), notes.toUtf8());
    }
}

TEST(OpenFileTest, AScreenClosedMeanwhileGetsNoMessage) {
    QTemporaryDir dir;
    // On the heap, so that it can be destroyed while the look-up is still under way.
    auto* window = new QWidget;
    openFileWith(window, dir.filePath(QStringLiteral("a.txt")),
             DesktopOpener{handlerQuery(dir, QStringLiteral("none"), QString()), dir.filePath(QStringLiteral("no-opener")),
                           [](const QUrl&) { return false; }});
    // No events are processed between the call and this line, so the answer can only arrive after
    // the window is gone. The empty answer is the one that leads to a toast in the first test.
    delete window;
    // Nothing to look at: the test fails when the answer reaches the deleted screen.
    test::processEventsUntil([] { return false; }, 500);
}

}  // namespace
}  // namespace qm
