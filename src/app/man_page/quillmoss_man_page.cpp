// Writes the manual page quillmoss(1) to standard output, from the tables the program itself reads:
// the command-line options and arguments, and the deployment settings.
//   quillmoss_man_page VERSION > quillmoss.1
#include "app/command_line_options.h"
#include "core/foundation/deployment_settings.h"

#include <iostream>
#include <string>

namespace {

// Text as roff prints it: backslashes and hyphens escaped, no line starting with a control character.
std::string roff(const std::string& text) {
    // Works on one line of text. "-v" becomes "\-v", and ".x" becomes "\&.x", where the zero-width
    // "\&" keeps roff from taking the line for a request. Only the very first character is guarded
    // this way, so the text should hold no line breaks.
    std::string out;
    for (const char c : text) {
        if (c == '\\') out += "\\e";
        else if (c == '-') out += "\\-";
        else out += c;
    }
    if (!out.empty() && (out.front() == '.' || out.front() == '\'')) out.insert(0, "\\&");
    return out;
}

// Prints one tagged paragraph: the tag line with the option's names, then its description. An
// option without a short name or value has an empty string there, not a null pointer, since the
// first character is read to decide. Short name "h" with long name "help" gives "\fB\-h\fR,
// \fB\-\-help\fR".
void option(const qm::CommandLineOption& option) {
    std::cout << ".TP\n";
    std::string line;
    if (*option.shortName) line += "\\fB" + roff(std::string("-") + option.shortName) + "\\fR, ";
    line += "\\fB" + roff(std::string("--") + option.longName) + "\\fR";
    // The value name goes out unescaped, so the table must keep it free of backslashes and hyphens
    // that need escaping.
    if (*option.valueName) line += std::string(" \\fI") + option.valueName + "\\fR";
    std::cout << line << '\n' << roff(option.description) << '\n';
}

// Escapes nothing, because callers pass font changes such as "\fI" in either argument. Plain text
// from a table has to go through roff first.
void definition(const std::string& term, const std::string& text) {
    std::cout << ".TP\n" << term << '\n' << text << '\n';
}

}  // namespace

int main(int argc, char* argv[]) {
    // Without an argument the version is empty, and the page is still written.
    const std::string version = argc > 1 ? argv[1] : "";
    const std::string name = qm::kProgramName;
    // The empty date field keeps the output dependent on the version and the tables alone. A
    // version such as "1.2-3" is printed as "1.2\-3".
    std::cout << ".TH QUILLMOSS 1 \"\" \"Quillmoss " << roff(version) << "\" \"User Commands\"\n"
              << ".SH NAME\n" << name << " \\- " << roff(qm::kProgramSummary) << '\n'
              << ".SH SYNOPSIS\n";
    // Puts a line break between the forms but not before the first: three forms give two breaks.
    bool first = true;
    for (const char* form : qm::kCommandLineForms) {
        if (!first) std::cout << ".br\n";
        first = false;
        std::cout << ".B " << name << '\n' << roff(form) << '\n';
    }
    std::cout << ".SH DESCRIPTION\n"
              << "Quillmoss moves files, folders, texts and links between your devices on one local network, with no\n"
                 "server in between. At start it opens its server, announces itself by multicast and scans its local\n"
                 "subnets. With a backend of its deployment it also reaches the user's own devices through the cloud.\n"
                 "A second start brings the running program's window forward and ends.\n"
              << ".SH OPTIONS\n";
    // Options appear in the order of the table, so a new entry there reaches the page without a
    // change here.
    for (const qm::CommandLineOption* each : qm::kCommandLineOptions) option(*each);
    std::cout << ".SH ARGUMENTS\n";
    for (const qm::CommandLineArgument* each : qm::kCommandLineArguments) {
        definition(std::string("\\fI") + each->name + "\\fR", roff(each->description));
    }
    std::cout << ".SH EXIT STATUS\n";
    definition("0", "The program ended normally, or the command was carried out.");
    // These texts are written by hand, not read from a table. Status 1 is also what startFailed in
    // main.cpp returns, so a change to the exit codes there has to be repeated here.
    definition("1", "A command failed: a menu entry could not be written or removed, the chosen file does not\n"
                    "exist, or the settings or the device id could not be opened at start.");
    definition("2", "The command line is malformed: an unknown option or word, a missing or malformed value.");
    std::cout << ".SH FILES\n";
    definition("\\fI$XDG_DATA_HOME/Quillmoss/preferences.json\\fR",
               "The settings (default \\fI$XDG_DATA_HOME\\fR: \\fI~/.local/share\\fR).");
    definition("\\fI$XDG_DATA_HOME/Quillmoss/secrets.json\\fR",
               "The TLS key, tokens and drive passwords when no Secret Service keyring is there (mode 0600).");
    definition("\\fI$XDG_DATA_HOME/Quillmoss/kvo.db\\fR", "The transfer history database.");
    // The hyphens are escaped by hand here and in the paths below, since definition prints its
    // term as it gets it.
    definition("\\fI$XDG_DATA_HOME/Quillmoss/kvo/log/kvo\\-app\\-YEAR\\-MONTH\\-DAY.log\\fR",
               "The day's log; a start on a new day removes the older ones.");
    definition("\\fI$XDG_CONFIG_HOME/autostart/quillmoss.desktop\\fR",
               "The launch-at-login entry (default \\fI$XDG_CONFIG_HOME\\fR: \\fI~/.config\\fR).");
    definition("\\fI$XDG_DATA_HOME/kio/servicemenus/quillmoss\\-KEY.desktop\\fR",
               "The file-manager menu entry KEY for KDE's file manager.");
    definition("\\fI$XDG_DATA_HOME/file\\-manager/actions/quillmoss\\-KEY.desktop\\fR",
               "The same entry for file managers that read file-manager actions.");
    definition("\\fI$XDG_RUNTIME_DIR/quillmoss\\-context\\-menu\\fR",
               "The socket on which the running program takes chosen menu entries; only this user can reach it.");
    definition("\\fI$XDG_CONFIG_HOME/Quillmoss/deployment.json\\fR",
               "The deployment settings (below); where it does not exist, the first "
               "\\fIQuillmoss/deployment.json\\fR in \\fI$XDG_CONFIG_DIRS\\fR (default \\fI/etc/xdg\\fR).");
    std::cout << ".SH ENVIRONMENT\n";
    // The four folders share one explanation; the FILES section above shows which file lies under
    // which.
    for (const char* folder : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "XDG_RUNTIME_DIR"}) {
        definition(std::string("\\fB") + roff(folder) + "\\fR", "Where the files above are.");
    }
    definition("\\fBQT_QPA_PLATFORM\\fR", "The window system Qt uses (xcb, or wayland where its Qt plugin is installed).");
    definition("\\fBQUILLMOSS_\\fR...", "The deployment settings below; each variable takes precedence over the "
                                        "deployment file.");
    std::cout << ".SH DEPLOYMENT SETTINGS\n"
              << "The values a deployment shares with its backend are never part of the program. Each is read from its\n"
                 "environment variable, else from its key in the deployment file. A missing or malformed value stops\n"
                 "only the feature that needs it, with an error naming the setting.\n";
    // Each entry shows the variable's name and, in brackets, its key in the file. The full stop is
    // added here, so descriptions in the table must end without one.
    for (const qm::DeploymentSetting* setting : qm::kAllDeploymentSettings) {
        definition(std::string("\\fB") + roff(setting->environmentName) + "\\fR (\\fI" + roff(setting->fileKey) + "\\fR)",
                   roff(setting->description) + ".");
    }
    std::cout << ".SH SEE ALSO\n"
              << "The README of the source tree tells how to build, install, uninstall and run a backend of your own.\n";
    // An error met while writing gives exit status 1, so a build step that redirects the page can
    // notice it.
    return std::cout.good() ? 0 : 1;
}
