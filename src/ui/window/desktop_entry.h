#pragma once

#include <QString>
#include <QStringList>

namespace qm {

// One argument of a desktop entry's Exec key, quoted as the desktop-entry format requires: in
// double quotes with ", `, $ and \ escaped, % doubled, and the value's own escapes applied
// (so one backslash of the path is four in the file).
QString quoteDesktopExecArgument(const QString& argument);

// The Exec value that runs `program` with `arguments` (each quoted).
QString desktopExecLine(const QString& program, const QStringList& arguments);

// Writes a desktop entry file with the given "Key=Value" lines under [Desktop Entry], replacing
// it whole; false when it cannot be written.
bool writeDesktopEntry(const QString& path, const QStringList& lines);

}  // namespace qm
