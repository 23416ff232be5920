#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace qm {

// One argument of a desktop entry's Exec key, quoted as the desktop-entry format requires: in
// double quotes with ", `, $ and \ escaped, % doubled, and the value's own escapes applied
// (so one backslash of the path is four in the file).
QString quoteDesktopExecArgument(const QString& argument);

// The Exec value that runs `program` with `arguments` (each quoted).
QString desktopExecLine(const QString& program, const QStringList& arguments);

// One [group] of a desktop file with its "Key=Value" lines.
struct DesktopGroup {
    QString name;
    QStringList lines;
};

// Writes a desktop file with these groups, replacing it whole; false when it cannot be written.
bool writeDesktopFile(const QString& path, const std::vector<DesktopGroup>& groups);

}  // namespace qm
