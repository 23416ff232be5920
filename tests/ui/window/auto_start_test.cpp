/*
 * Checks how a program path is quoted for the Exec line of a desktop entry, and how the login
 * entry is written and removed. The quoting tests undo the quoting with a small reader of their
 * own and expect the original path back. The login entry tests work in a temporary home folder and
 * look at the file that initAutoStart leaves there, including the cases where it has to return
 * false.
 */
#include "support/temp_home.h"
#include "ui/window/auto_start.h"
#include "ui/window/desktop_entry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>

#include <gtest/gtest.h>

namespace qm {
namespace {

// Reads one Exec argument back as a launcher does: the value's escapes first, then the quoting.
QString unquote(QString value) {
    // The two layers come off in the reverse order of writing. For the path /a\b the entry holds
    // four backslashes: the first pass halves them to two, and the pass over the quoted text
    // leaves the single one of the path.
    QString unescaped;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] == u'\\' && i + 1 < value.size()) {
            // Steps past the escaped character as well, so the second backslash of a pair is not
            // taken for the start of another escape.
            const QChar next = value[++i];
            unescaped += next == u'n' ? QChar(u'\n') : next == u't' ? QChar(u'\t') : next == u'r' ? QChar(u'\r')
                       : next == u's' ? QChar(u' ') : next;
        } else {
            unescaped += value[i];
        }
    }
    unescaped.replace(QStringLiteral("%%"), QStringLiteral("%"));
    EXPECT_TRUE(unescaped.startsWith(u'"') && unescaped.endsWith(u'"')) << unescaped.toStdString();
    QString argument;
    // Starts after the opening quote and stops before the closing one. A backslash is dropped and
    // the character behind it is taken literally.
    for (qsizetype i = 1; i + 1 < unescaped.size(); ++i) {
        if (unescaped[i] == u'\\') ++i;
        argument += unescaped[i];
    }
    return argument;
}

TEST(DesktopEntry, ExecArgumentsSurviveQuoting) {
    for (const QString& path :
         {QStringLiteral("/usr/bin/quillmoss"), QStringLiteral("/home/a b/My Apps/quillmoss"),
          QStringLiteral("/opt/\"q\"/$HOME/`x`"), QStringLiteral("/opt/back\\slash/100%/q"),
          QStringLiteral("/opt/;|&<>*?#()~'/q"), QStringLiteral("/opt/程序/快传"), QStringLiteral("/opt/line\nbreak")}) {
        const QString quoted = quoteDesktopExecArgument(path);
        // A raw line break would end the Exec line early, so it must be written as an escape.
        EXPECT_FALSE(quoted.contains(u'\n'));
        EXPECT_EQ(unquote(quoted), path) << quoted.toStdString();
    }
    EXPECT_EQ(quoteDesktopExecArgument(QStringLiteral("/a\\b")), QStringLiteral("\"/a\\\\\\\\b\""));
    EXPECT_EQ(desktopExecLine(QStringLiteral("/a b"), {QStringLiteral("autostart")}),
              QStringLiteral("\"/a b\" \"autostart\""));
}

class AutoStartTest : public test::TempHome {};

TEST_F(AutoStartTest, SwitchingOnWritesTheLoginEntryAndOffRemovesIt) {
    const QString path = autoStartEntryPath();
    EXPECT_EQ(path, homePath() + QStringLiteral("/.config/autostart/quillmoss.desktop"));

    EXPECT_TRUE(initAutoStart(true, Platform::Linux));
    ASSERT_TRUE(QFile::exists(path));
    QSettings entry(path, QSettings::IniFormat);
    entry.beginGroup(QStringLiteral("Desktop Entry"));
    EXPECT_EQ(entry.value(QStringLiteral("Type")).toString(), QStringLiteral("Application"));
    EXPECT_EQ(entry.value(QStringLiteral("Name")).toString(), QStringLiteral("Quillmoss"));
    // The Exec line is compared as raw text because QSettings processes backslashes and quotes
    // itself while reading an INI value. The line breaks around the expected text make sure that
    // the whole line matches.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString content = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(content.contains(QStringLiteral("\nExec=") +
                                 quoteDesktopExecArgument(QCoreApplication::applicationFilePath()) +
                                 QStringLiteral(" \"autostart\"\n")))
        << content.toStdString();

    EXPECT_TRUE(initAutoStart(true, Platform::Linux));  // again: still one entry
    EXPECT_TRUE(initAutoStart(false, Platform::Linux));
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(initAutoStart(false, Platform::Linux));  // nothing to remove
}

TEST_F(AutoStartTest, MobileSystemsHaveNoLoginEntry) {
    EXPECT_FALSE(initAutoStart(true, Platform::Android));
    EXPECT_FALSE(QFile::exists(autoStartEntryPath()));
}

TEST_F(AutoStartTest, AnUnwritableFolderIsAWarningAndFalse) {
    // Only the parent folder is created, which leaves the name autostart free for the blocking
    // file.
    QDir().mkpath(homePath() + QStringLiteral("/.config"));
    QFile blocker(homePath() + QStringLiteral("/.config/autostart"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));  // a file where the folder belongs
    blocker.close();
    EXPECT_FALSE(initAutoStart(true, Platform::Linux));
}

}  // namespace
}  // namespace qm
