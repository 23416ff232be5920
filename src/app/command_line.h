#pragma once

#include "core/foundation/result.h"
#include "ui/window/system_context_menus.h"

#include <QStringList>

#include <optional>

namespace qm {

// What the command line asks for, once it is known to be well formed.
struct CommandLine {
    enum class Request { run, help, version, contextMenu };
    Request request = Request::run;
    bool verbose = false;
    bool autostart = false;
    // Request::contextMenu: the menu command; a chosen entry may also start the program.
    std::optional<ContextMenuCommand> contextMenu;
};

// The words after the program's name, as the system gave them.
QStringList commandLineWords(int argc, const char* const* argv);

// Reads `words` (without the program's name). An error names what is unknown or malformed.
Result<CommandLine> parseCommandLine(const QStringList& words);

// The text of --help: the forms, the options and the arguments.
QString commandLineHelp();
// The text of --version.
QString commandLineVersion();

// Answers what needs nothing started: the help and the version on standard output, a malformed
// command line on standard error. Yields the exit code when the process ends here.
std::optional<int> answerAtOnce(const Result<CommandLine>& line);

// Writes or removes a menu entry for `executable`; yields the exit code, having said on standard
// error what failed.
int runContextMenuCommand(const ContextMenuCommand& command, const QString& executable);

}  // namespace qm
