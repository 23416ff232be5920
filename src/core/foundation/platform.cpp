/*
 * Picks the platform at compile time from Qt's Q_OS macros and answers questions about it. The
 * desktop, mobile, tray and file system checks are fixed lists handed to checkPlatform; a caller
 * can pass `running` to ask about another platform. The Wayland check also reads the environment.
 */
#include "core/foundation/platform.h"

#include <QString>

#include <algorithm>

namespace qm {

Platform currentPlatform() {
#if defined(Q_OS_ANDROID)
    return Platform::Android;
#elif defined(Q_OS_IOS)
    return Platform::Ios;
#elif defined(Q_OS_MACOS)
    return Platform::MacOs;
#elif defined(Q_OS_WIN)
    return Platform::Windows;
#else
    // Also the answer for a target that no branch above names.
    return Platform::Linux;
#endif
}

bool checkPlatform(std::initializer_list<Platform> platforms, Platform running) {
    return std::find(platforms.begin(), platforms.end(), running) != platforms.end();
}

bool checkPlatformIsDesktop(Platform running) {
    return checkPlatform({Platform::Linux, Platform::Windows, Platform::MacOs}, running);
}

bool checkPlatformIsMobile(Platform running) { return checkPlatform({Platform::Android, Platform::Ios}, running); }

bool checkPlatformHasTray(Platform running) {
    return checkPlatform({Platform::Windows, Platform::MacOs, Platform::Linux}, running);
}

bool checkPlatformWithFileSystem(Platform running) {
    return checkPlatform({Platform::Linux, Platform::Windows, Platform::Android, Platform::MacOs}, running);
}

// The variable is read only when `running` is Linux; unset, it compares as empty and the answer is
// true.
bool checkPlatformIsNotWaylandDesktop(Platform running) {
    return running != Platform::Linux || qEnvironmentVariable("XDG_SESSION_TYPE") != QStringLiteral("wayland");
}

}  // namespace qm
