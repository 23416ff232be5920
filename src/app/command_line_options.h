#pragma once

namespace qm {

// One option of the command line: the parser reads it, and `--help` and the manual page describe
// it, from this one table.
struct CommandLineOption {
    const char* shortName;  // "" when it has none
    const char* longName;
    const char* valueName;  // "" when it takes no value
    const char* description;
};

// A word of the command line that is not an option.
struct CommandLineArgument {
    const char* name;
    const char* description;
};

inline constexpr CommandLineOption kHelpOption{"h", "help", "", "Show this help on standard output and exit."};
inline constexpr CommandLineOption kVersionOption{"V", "version", "", "Show the version on standard output and exit."};
inline constexpr CommandLineOption kVerboseOption{"v", "verbose", "",
                                                  "Log everything; by default the log holds information and above."};
inline constexpr CommandLineOption kRegisterMenuOption{
    "", "register-context-menu", "KEY",
    "Write the file-manager menu entry KEY (letters, digits and _) titled TITLE, then exit."};
inline constexpr CommandLineOption kUnregisterMenuOption{"", "unregister-context-menu", "KEY",
                                                         "Remove the file-manager menu entry KEY, then exit."};
inline constexpr CommandLineOption kChosenMenuOption{
    "", "context-menu", "KEY",
    "What the menu entries run: hand the entry KEY and the chosen PATH to the running program and exit; "
    "without a running program, start and take them."};

inline constexpr const CommandLineOption* kCommandLineOptions[] = {
    &kHelpOption,         &kVersionOption,        &kVerboseOption,
    &kRegisterMenuOption, &kUnregisterMenuOption, &kChosenMenuOption,
};

inline constexpr CommandLineArgument kAutostartArgument{"autostart",
                                                        "Passed by the launch-at-login entry; only logged."};
inline constexpr CommandLineArgument kTitleArgument{"TITLE", "The menu entry's title (after --register-context-menu KEY)."};
inline constexpr CommandLineArgument kPathArgument{"PATH", "The file or folder chosen (after --context-menu KEY); it must exist."};

inline constexpr const CommandLineArgument* kCommandLineArguments[] = {&kAutostartArgument, &kTitleArgument,
                                                                       &kPathArgument};

// The forms of a command line, each after the program's name.
inline constexpr const char* kCommandLineForms[] = {
    "[-v] [autostart]",
    "--register-context-menu KEY TITLE",
    "--unregister-context-menu KEY",
    "[-v] --context-menu KEY PATH",
    "-h | -V",
};

inline constexpr const char* kProgramName = "quillmoss";
inline constexpr const char* kProgramSummary =
    "Moves files, folders, texts and links to your devices on the local network.";

// How the process ends: done, a command failed, the command line is malformed.
inline constexpr int kExitDone = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

}  // namespace qm
