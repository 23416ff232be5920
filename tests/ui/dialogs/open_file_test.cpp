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

// A stand-in for xdg-mime that records its arguments and prints `answer`.
QString handlerQuery(const QTemporaryDir& dir, const QString& name, const QString& answer) {
    const QString script = dir.filePath(name);
    QFile out(script);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(QStringLiteral("#!/bin/sh\necho \"$@\" > \"%1.args\"\nprintf '%s' '%2'\n")
                  .arg(script, answer)
                  .toUtf8());
    out.close();
    out.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return script;
}

TEST(OpenFileTest, TellsWhenNoApplicationTakesTheFileOrTheDesktopRefusesIt) {
    QTemporaryDir dir;
    const QString notes = dir.filePath(QStringLiteral("notes.txt"));
    QFile(notes).open(QIODevice::WriteOnly);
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
        openFileWith(&window, notes,
                 DesktopOpener{c.query, [&](const QUrl& url) {
                                   asked = true;
                                   handed.push_back(url);
                                   return c.desktopOpens;
                               }});
        const auto toast = [&] { return window.findChild<QLabel*>(QStringLiteral("toast")); };
        const auto notice = [&] { return window.findChild<CannotOpenFileDialog*>(); };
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
    QFile args(dir.filePath(QStringLiteral("none.args")));
    ASSERT_TRUE(args.open(QIODevice::ReadOnly));
    EXPECT_EQ(args.readAll().trimmed(), "query default text/plain");
}

TEST(OpenFileTest, AScreenClosedMeanwhileGetsNoMessage) {
    QTemporaryDir dir;
    auto* window = new QWidget;
    openFileWith(window, dir.filePath(QStringLiteral("a.txt")),
             DesktopOpener{handlerQuery(dir, QStringLiteral("none"), QString()), [](const QUrl&) { return false; }});
    delete window;
    // Nothing to look at: the test fails when the answer reaches the deleted screen.
    test::processEventsUntil([] { return false; }, 500);
}

}  // namespace
}  // namespace qm
