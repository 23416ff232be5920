/*
 * Builds Exec lines and writes desktop files. Each part of a command is quoted on its own and
 * joined with spaces; the writer then outputs group lines verbatim, so values must arrive already
 * escaped.
 */
#include "ui/window/desktop_entry.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace qm {

QString quoteDesktopExecArgument(const QString& argument) {
    QString quoted;
    quoted.reserve(argument.size() + 8);
    quoted += u'"';
    for (const QChar c : argument) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') quoted += u'\\';
        quoted += c;
    }
    quoted += u'"';
    // A single percent sign would start a field code in an Exec line.
    quoted.replace(u'%', QStringLiteral("%%"));
    // The escapes of a string value come first when the file is read.
    quoted.replace(u'\\', QStringLiteral("\\\\"));
    // These follow the doubling of backslashes, which would otherwise double theirs too. A dollar
    // sign ends up behind two backslashes.
    quoted.replace(u'\n', QStringLiteral("\\n"));
    quoted.replace(u'\t', QStringLiteral("\\t"));
    quoted.replace(u'\r', QStringLiteral("\\r"));
    return quoted;
}

QString desktopExecLine(const QString& program, const QStringList& arguments) {
    QStringList parts{quoteDesktopExecArgument(program)};
    for (const QString& argument : arguments) parts.append(quoteDesktopExecArgument(argument));
    return parts.join(u' ');
}

bool writeDesktopFile(const QString& path, const std::vector<DesktopGroup>& groups) {
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    QByteArray content;
    for (const DesktopGroup& group : groups) {
        if (!content.isEmpty()) content += '\n';
        content += '[' + group.name.toUtf8() + "]\n";
        for (const QString& line : group.lines) content += line.toUtf8() + '\n';
    }
    file.write(content);
    // QSaveFile replaces the target only here, and an earlier write error makes the commit fail,
    // leaving the old file intact.
    return file.commit();
}

}  // namespace qm
