/*
 * Feeds parseCommandLine lists of words and compares the outcome with two tables: accepted lines
 * must give the expected request, flags and menu command, and refused lines an error whose message
 * names the cause. The help text is then held against the option and argument tables. The last
 * test runs menu commands in a temporary home and judges them by the entry file and the exit code.
 */
#include "app/command_line.h"
#include "app/command_line_options.h"
#include "support/temp_home.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace qm {
namespace {

using Request = CommandLine::Request;
using Kind = ContextMenuCommand::Kind;

// Decodes each word as UTF-8, so the title 添加 arrives as two characters and not as six separate
// bytes.
QStringList words(std::initializer_list<const char*> list) {
    QStringList out;
    for (const char* word : list) out << QString::fromUtf8(word);
    return out;
}

TEST(CommandLine, WellFormedLinesAreRead) {
    struct Case {
        const char* what;
        QStringList line;
        Request request;
        // The members from here on have defaults, so a row may stop early: the "-h" row expects
        // both flags false and no menu command.
        bool verbose = false;
        bool autostart = false;
        // Empty means that the line must carry no menu command; key and detail are then not
        // compared.
        std::optional<Kind> kind = std::nullopt;
        QString key = {};
        // Compared with the path for Kind::chosen and with the title for the other kinds. The
        // unregister row leaves it out, so its title must be empty.
        QString detail = {};
    };
    // In the row where help wins, "--context-menu" has a key but no path, which the table of the
    // next test expects to be refused. With "--help" the line is accepted all the same, and
    // verbose stays false although "-v" comes first.
    const Case cases[] = {
        {"nothing", {}, Request::run},
        {"verbose and autostart", words({"-v", "autostart"}), Request::run, true, true},
        {"long verbose", words({"autostart", "--verbose"}), Request::run, true, true},
        {"help", words({"-h"}), Request::help},
        {"help wins over the rest", words({"-v", "--help", "--context-menu", "add_to_kvo"}), Request::help},
        {"version", words({"-V"}), Request::version},
        {"long version", words({"--version"}), Request::version},
        {"register", words({"--register-context-menu", "add_to_kvo", "添加"}), Request::contextMenu, false, false,
         Kind::registerEntry, QStringLiteral("add_to_kvo"), QStringLiteral("添加")},
        {"unregister", words({"-v", "--unregister-context-menu", "add_to_kvo"}), Request::contextMenu, true, false,
         Kind::unregisterEntry, QStringLiteral("add_to_kvo")},
        {"chosen", words({"--context-menu", "add_to_kvo_and_open", "/home/a b/c.txt"}), Request::contextMenu, false,
         false, Kind::chosen, QStringLiteral("add_to_kvo_and_open"), QStringLiteral("/home/a b/c.txt")},
    };
    for (const Case& c : cases) {
        const Result<CommandLine> line = parseCommandLine(c.line);
        // A refused line has no value to read, so the test stops here, with the parser's own
        // message.
        ASSERT_TRUE(line.ok()) << c.what << ": " << line.error().message.toStdString();
        EXPECT_EQ(line.value().request, c.request) << c.what;
        EXPECT_EQ(line.value().verbose, c.verbose) << c.what;
        EXPECT_EQ(line.value().autostart, c.autostart) << c.what;
        // Must be an assertion: if a command were expected and missing, the dereference below
        // would read an empty optional.
        ASSERT_EQ(line.value().contextMenu.has_value(), c.kind.has_value()) << c.what;
        if (!c.kind) continue;
        const ContextMenuCommand& command = *line.value().contextMenu;
        EXPECT_EQ(command.kind, *c.kind) << c.what;
        EXPECT_EQ(command.key, c.key) << c.what;
        EXPECT_EQ(command.kind == Kind::chosen ? command.path : command.title, c.detail) << c.what;
    }
}

TEST(CommandLine, UnknownOrMalformedLinesAreRefusedWithTheReason) {
    struct Case {
        const char* what;
        QStringList line;
        // Part of the message and not all of it, so the wording around it may change. Where it is
        // in quotes, the message must show the offending word as it was given.
        const char* reason;
    };
    // Several rows are made of pieces that are valid alone: "-v" and "-V" are each accepted but
    // "-vV" is not, and the last row joins two complete menu commands, so only their combination
    // can be the reason.
    const Case cases[] = {
        {"unknown option", words({"--frobnicate"}), "frobnicate"},
        {"unknown word", words({"send", "/tmp/a"}), "'send'"},
        {"compacted short options", words({"-vV"}), "vV"},
        {"autostart twice", words({"autostart", "autostart"}), "'autostart'"},
        {"register without title", words({"--register-context-menu", "add_to_kvo"}), "TITLE"},
        {"register without key", words({"--register-context-menu"}), "register-context-menu"},
        {"key with a slash", words({"--register-context-menu", "../evil", "x"}), "'../evil'"},
        {"key with a blank", words({"--unregister-context-menu", "a b"}), "'a b'"},
        {"title with a line break", words({"--register-context-menu", "k", "a\nb"}), "title"},
        {"unregister with more", words({"--unregister-context-menu", "k", "x"}), "'x'"},
        {"chosen without path", words({"--context-menu", "add_to_kvo"}), "PATH"},
        {"chosen with two paths", words({"--context-menu", "add_to_kvo", "/a", "/b"}), "'/b'"},
        {"two commands", words({"--context-menu", "a", "/a", "--unregister-context-menu", "b"}), "one menu command"},
    };
    for (const Case& c : cases) {
        const Result<CommandLine> line = parseCommandLine(c.line);
        ASSERT_FALSE(line.ok()) << c.what;
        EXPECT_TRUE(line.error().message.contains(QString::fromUtf8(c.reason))) << c.what << ": "
                                                                                 << line.error().message.toStdString();
    }
}

// Goes through the tables instead of a list kept here, so an option added to kCommandLineOptions
// fails this test until the help shows its long name after two dashes.
TEST(CommandLine, HelpNamesEveryOptionAndArgumentWithinEightyColumns) {
    const QString help = commandLineHelp();
    for (const CommandLineOption* option : kCommandLineOptions) {
        EXPECT_TRUE(help.contains(QStringLiteral("--") + QString::fromUtf8(option->longName))) << option->longName;
    }
    for (const CommandLineArgument* argument : kCommandLineArguments) {
        EXPECT_TRUE(help.contains(QString::fromUtf8(argument->name))) << argument->name;
    }
    // A limit of 79 leaves the last of eighty columns free. The size counts UTF-16 units, which
    // equals columns as long as the text is plain ASCII.
    for (const QString& line : help.split(u'\n')) EXPECT_LE(line.size(), 79) << line.toStdString();
    EXPECT_TRUE(commandLineVersion().startsWith(QStringLiteral("Quillmoss ")));
}

class MenuCommandTest : public test::TempHome {};

TEST_F(MenuCommandTest, RegisteringAndRemovingAnEntryExitZeroAndAFileThatCannotBeWrittenDoesNot) {
    // The path follows from the key, so it can be asked for before the entry exists and is used
    // for the checks after both commands.
    const QString kio = contextMenuEntryFiles(QStringLiteral("extra"))[0];
    EXPECT_EQ(runContextMenuCommand({Kind::registerEntry, QStringLiteral("extra"), QStringLiteral("Extra entry"), {}},
                                    QStringLiteral("/usr/bin/quillmoss")),
              kExitDone);
    QFile written(kio);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.readAll().contains("Name=Extra entry"));
    // The key is enough to find the entry again, so title, path and program are left empty.
    EXPECT_EQ(runContextMenuCommand({Kind::unregisterEntry, QStringLiteral("extra"), {}, {}}, {}), kExitDone);
    EXPECT_FALSE(QFile::exists(kio));

    // The data folder is a file: nothing can be written under it.
    const QString data = homePath() + QStringLiteral("/.local/share");
    // The folder has to go first, because a file cannot be created under a name that a directory
    // holds.
    ASSERT_TRUE(QDir(data).removeRecursively());
    QFile blocker(data);
    // Opening for writing creates the file. Nothing can then be made below that path even by root,
    // whom removed write permissions would not stop, so the command that succeeded above has to
    // fail.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_EQ(runContextMenuCommand({Kind::registerEntry, QStringLiteral("extra"), QStringLiteral("Extra entry"), {}},
                                    QStringLiteral("/usr/bin/quillmoss")),
              kExitFailed);
}

}  // namespace
}  // namespace qm
