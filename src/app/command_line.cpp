/*
 * Turns the program's arguments into a checked CommandLine, writes the help and version texts, and
 * carries out the menu entry commands. The words from commandLineWords go to parseCommandLine,
 * whose result goes to answerAtOnce: an exit code means the process is done, and no value means
 * there is still work, either starting the program or running the menu command. Parsing prints
 * nothing and touches no files; messages and the check of the chosen path come in the later steps.
 */
#include "app/command_line.h"

#include "app/command_line_options.h"
#include "core/foundation/build_number.h"

#include <QCommandLineParser>
#include <QFileInfo>

#include <cstdio>
#include <tuple>

namespace qm {
namespace {

QString text(const char* utf8) { return QString::fromUtf8(utf8); }

QCommandLineOption parserOption(const CommandLineOption& option) {
    QStringList names;
    // An empty short name is left out, and an empty value name makes Qt treat the option as a flag
    // that takes no value.
    if (*option.shortName) names << text(option.shortName);
    names << text(option.longName);
    return QCommandLineOption(names, text(option.description), text(option.valueName));
}

QString optionSyntax(const CommandLineOption& option) {
    QString syntax = *option.shortName ? u'-' + text(option.shortName) + QStringLiteral(", ") : QString();
    syntax += QStringLiteral("--") + text(option.longName);
    if (*option.valueName) syntax += u' ' + text(option.valueName);
    return syntax;
}

// "  TERM   text…", the text wrapped under itself within the terminal's usual 80 columns.
QString helpEntry(const QString& term, const QString& text) {
    constexpr qsizetype column = 32;
    constexpr qsizetype width = 79;
    const QString indent(column, u' ');
    // With its two leading spaces the term must stay below 32 characters to share a line with its
    // text. "--unregister-context-menu KEY" is 29 long, makes 31 and still fits with one space to
    // spare; a term of 30 would go on a line of its own.
    const QString start = QStringLiteral("  ") + term;
    // A term too wide for its column gets a line of its own.
    QString entry = start.size() < column ? start.leftJustified(column) : start + u'\n' + indent;
    // The indent counts towards the length, so a length equal to column means that the line holds
    // no text yet.
    qsizetype lineLength = column;
    for (const QString& word : text.split(u' ')) {
        // A word is wrapped when it and its space would pass 79: at length 70 a word of 8 letters
        // ends at 79 and stays, one of 9 moves down. The first test keeps a word wider than the
        // whole text column from leaving an empty line before it.
        if (lineLength > column && lineLength + 1 + word.size() > width) {
            entry += u'\n' + indent;
            lineLength = column;
        }
        if (lineLength > column) {
            entry += u' ';
            ++lineLength;
        }
        entry += word;
        lineLength += word.size();
    }
    return entry + u'\n';
}

// Converts to the locale's encoding and adds no line break, so the callers' texts bring their own.
void print(std::FILE* stream, const QString& line) { std::fputs(line.toLocal8Bit().constData(), stream); }

Error usageError(const QString& what) { return Error{what}; }

// The menu command of the line, checked: one command at most, its key well formed, and the one
// word it needs after the key.
Result<std::optional<ContextMenuCommand>> menuCommand(const QCommandLineParser& parser,
                                                      const QCommandLineOption& registerEntry,
                                                      const QCommandLineOption& unregisterEntry,
                                                      const QCommandLineOption& chosen, QStringList words) {
    using Kind = ContextMenuCommand::Kind;
    std::optional<ContextMenuCommand> command;
    int given = 0;
    const CommandLineOption* named = nullptr;
    for (const auto& [option, kind, described] :
         {std::tuple{&registerEntry, Kind::registerEntry, &kRegisterMenuOption},
          std::tuple{&unregisterEntry, Kind::unregisterEntry, &kUnregisterMenuOption},
          std::tuple{&chosen, Kind::chosen, &kChosenMenuOption}}) {
        // values() lists each occurrence, so an option repeated with two keys counts as two
        // commands just as two different options do. Only the first key is checked; the count
        // after the loop turns down the rest. A malformed key is therefore reported before a
        // surplus command.
        const QStringList keys = parser.values(*option);
        given += int(keys.size());
        if (keys.isEmpty()) continue;
        const QString& key = keys.constFirst();
        if (!isContextMenuKey(key)) {
            return usageError(QStringLiteral("Not a menu entry key (letters, digits and _): '%1'.").arg(key));
        }
        command = ContextMenuCommand{kind, key, {}, {}};
        named = described;
    }
    if (given > 1) return usageError(QStringLiteral("Only one menu command may be given."));
    // No menu command is a success with an empty optional. The words are left unjudged, for the
    // caller to read.
    if (!command) return command;

    const QString option = QStringLiteral("--") + text(named->longName);
    if (command->kind == Kind::unregisterEntry) {
        if (!words.isEmpty()) return usageError(QStringLiteral("Unexpected argument '%1'.").arg(words.constFirst()));
        return command;
    }
    const char* needed = command->kind == Kind::registerEntry ? "TITLE" : "PATH";
    // Exactly one word may follow the key. For "--register-context-menu send My Title" the words
    // are My and Title, so the error names Title: a title with spaces has to be quoted in the
    // shell.
    if (words.size() != 1) {
        return usageError(words.isEmpty() ? QStringLiteral("%1 KEY needs a %2.").arg(option, text(needed))
                                          : QStringLiteral("Unexpected argument '%1'.").arg(words.at(1)));
    }
    if (command->kind == Kind::registerEntry) {
        if (!isContextMenuTitle(words.constFirst())) {
            return usageError(QStringLiteral("Not a menu entry title (blank, or with control characters)."));
        }
        command->title = words.constFirst();
    } else {
        // An empty quoted argument still counts as one word, so it passes the size check and has
        // to be caught here.
        if (words.constFirst().isEmpty()) return usageError(QStringLiteral("%1 KEY needs a PATH.").arg(option));
        command->path = words.constFirst();
    }
    return command;
}

}  // namespace

QStringList commandLineWords(int argc, const char* const* argv) {
    QStringList words;
    for (int i = 1; i < argc; ++i) words << QString::fromLocal8Bit(argv[i]);
    return words;
}

Result<CommandLine> parseCommandLine(const QStringList& words) {
    QCommandLineParser parser;
    // "-v" is an option of its own, never "-" followed by letters.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help = parserOption(kHelpOption);
    const QCommandLineOption version = parserOption(kVersionOption);
    const QCommandLineOption verbose = parserOption(kVerboseOption);
    const QCommandLineOption registerEntry = parserOption(kRegisterMenuOption);
    const QCommandLineOption unregisterEntry = parserOption(kUnregisterMenuOption);
    const QCommandLineOption chosen = parserOption(kChosenMenuOption);
    parser.addOptions({help, version, verbose, registerEntry, unregisterEntry, chosen});
    // The parser expects the program's name first, which the words lack. Unlike process(), parse()
    // reports a failure instead of ending the program itself.
    if (!parser.parse(QStringList{text(kProgramName)} + words)) return usageError(parser.errorText());

    CommandLine line;
    // Help wins over version, and both win over stray words or a malformed menu key, which are
    // checked further down. An unknown option has already failed above.
    if (parser.isSet(help)) {
        line.request = CommandLine::Request::help;
        return line;
    }
    if (parser.isSet(version)) {
        line.request = CommandLine::Request::version;
        return line;
    }
    // Read before the menu command, so a chosen entry that goes on to start the program keeps the
    // flag.
    line.verbose = parser.isSet(verbose);
    QStringList rest = parser.positionalArguments();
    const Result<std::optional<ContextMenuCommand>> command = menuCommand(parser, registerEntry, unregisterEntry, chosen, rest);
    if (!command.ok()) return command.error();
    if (command.value()) {
        line.request = CommandLine::Request::contextMenu;
        line.contextMenu = command.value();
        return line;
    }
    // Counts only as the first word and without a menu command; after "--context-menu KEY" the
    // same word is taken as the path. In "autostart extra" it is removed and the error names
    // extra.
    if (!rest.isEmpty() && rest.constFirst() == text(kAutostartArgument.name)) {
        line.autostart = true;
        rest.removeFirst();
    }
    if (!rest.isEmpty()) return usageError(QStringLiteral("Unknown argument '%1'.").arg(rest.constFirst()));
    return line;
}

QString commandLineHelp() {
    QString help;
    const QString name = text(kProgramName);
    for (const char* form : kCommandLineForms) {
        // The text is still empty for the first form only; the later ones get seven spaces, the
        // width of "Usage: ", to line up under it.
        help += (help.isEmpty() ? QStringLiteral("Usage: ") : QStringLiteral("       ")) + name + u' ' + text(form) + u'\n';
    }
    help += u'\n' + text(kProgramSummary) + QStringLiteral("\n\nOptions:\n");
    for (const CommandLineOption* option : kCommandLineOptions) help += helpEntry(optionSyntax(*option), text(option->description));
    help += QStringLiteral("\nArguments:\n");
    for (const CommandLineArgument* argument : kCommandLineArguments) {
        help += helpEntry(text(argument->name), text(argument->description));
    }
    help += QStringLiteral("\nFiles, environment and deployment settings: man ") + name + u'\n';
    return help;
}

QString commandLineVersion() {
    return QStringLiteral("Quillmoss %1 (build %2)\n").arg(QStringLiteral(QUILLMOSS_VERSION), buildNumber());
}

std::optional<int> answerAtOnce(const Result<CommandLine>& line) {
    if (!line.ok()) {
        print(stderr, text(kProgramName) + QStringLiteral(": ") + line.error().message + QStringLiteral("\nTry '") +
                          text(kProgramName) + QStringLiteral(" --help'.\n"));
        return kExitUsage;
    }
    switch (line.value().request) {
    case CommandLine::Request::help:
        print(stdout, commandLineHelp());
        return kExitDone;
    case CommandLine::Request::version:
        print(stdout, commandLineVersion());
        return kExitDone;
    case CommandLine::Request::contextMenu: {
        const ContextMenuCommand& command = *line.value().contextMenu;
        // A missing path ends with kExitFailed rather than kExitUsage, since the line itself is
        // well formed. Registering and removing yield no exit code here because their work is
        // still to be done.
        if (command.kind == ContextMenuCommand::Kind::chosen && !QFileInfo::exists(command.path)) {
            print(stderr, text(kProgramName) + QStringLiteral(": no such file or folder: ") + command.path + u'\n');
            return kExitFailed;
        }
        return std::nullopt;
    }
    case CommandLine::Request::run:
        return std::nullopt;
    }
    return std::nullopt;
}

int runContextMenuCommand(const ContextMenuCommand& command, const QString& executable) {
    // Any kind other than registerEntry takes the removal branch, so a chosen entry must not be
    // passed in: its key would be removed.
    const Status done = command.kind == ContextMenuCommand::Kind::registerEntry
                            ? SystemContextMenus::writeEntry({command.key, command.title}, executable)
                            : SystemContextMenus::removeEntry(command.key);
    if (done.ok()) return kExitDone;
    print(stderr, text(kProgramName) + QStringLiteral(": ") + done.error().message + u'\n');
    return kExitFailed;
}

}  // namespace qm
