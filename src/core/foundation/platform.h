#pragma once

#include <initializer_list>

namespace qm {

// The operating systems the program has branches for.
enum class Platform { Android, Ios, Linux, MacOs, Windows };

// The platform of this build.
Platform currentPlatform();

// Whether the running platform is one of `platforms`.
bool checkPlatform(std::initializer_list<Platform> platforms, Platform running = currentPlatform());

bool checkPlatformIsDesktop(Platform running = currentPlatform());
bool checkPlatformIsMobile(Platform running = currentPlatform());
bool checkPlatformHasTray(Platform running = currentPlatform());
// Everywhere but iOS the user can browse the file system.
bool checkPlatformWithFileSystem(Platform running = currentPlatform());
// False only on Linux inside a Wayland session (XDG_SESSION_TYPE is "wayland"), where a window
// cannot place itself.
bool checkPlatformIsNotWaylandDesktop(Platform running = currentPlatform());

}  // namespace qm
