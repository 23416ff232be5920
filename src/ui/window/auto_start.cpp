/*
 * Keeps the login entry in step with a flag by writing or deleting one desktop file. Mobile
 * platforms return before touching the disk, and each later failure is logged and yields false.
 */
#include "ui/window/auto_start.h"

#include "core/foundation/logger.h"
#include "core/i18n/translations.h"
#include "ui/window/desktop_entry.h"

#include <QCoreApplication>
#include <QFile>
#include <QStandardPaths>

namespace qm {
namespace {

const Logger autoStartLog(QStringLiteral("AutoStartHelper"));

// Returns false so that a caller can log and leave in one statement.
bool fail(const QString& error) {
    autoStartLog.warning(QStringLiteral("Could not init auto start"), error);
    return false;
}

}  // namespace

QString autoStartEntryPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/autostart/quillmoss.desktop");
}

bool initAutoStart(bool launchAtStartup, Platform platform) {
    if (!checkPlatformIsDesktop(platform)) return false;
    const QString path = autoStartEntryPath();
    if (!launchAtStartup) {
        // A missing entry already is the state asked for, so clearing the flag twice succeeds both
        // times.
        if (QFile::exists(path) && !QFile::remove(path)) return fail(QStringLiteral("cannot remove ") + path);
        return true;
    }
    const QString program = QCoreApplication::applicationFilePath();
    if (program.isEmpty()) return fail(QStringLiteral("the path of the running program is unknown"));
    // Built anew on each call with the flag set, so a moved executable or a changed app name
    // reaches the file the next time.
    const QStringList entry{
        QStringLiteral("Type=Application"),
        QStringLiteral("Name=") + t().appName(),
        QStringLiteral("Exec=") + desktopExecLine(program, {QStringLiteral("autostart")}),
        QStringLiteral("Terminal=false"),
        QStringLiteral("X-GNOME-Autostart-enabled=true"),
    };
    if (!writeDesktopFile(path, {{QStringLiteral("Desktop Entry"), entry}})) return fail(QStringLiteral("cannot write ") + path);
    return true;
}

}  // namespace qm
