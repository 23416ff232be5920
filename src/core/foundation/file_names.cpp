/*
 * Numbers a file name by splitting it at its last dot, so archive.tar.gz with 2 becomes
 * archive.tar-2.gz.
 */
#include "core/foundation/file_names.h"

#include <QRegularExpression>

namespace qm {

QString withCount(const QString& fileName, int count) {
    const qsizetype dot = fileName.lastIndexOf(u'.');
    QString base = dot < 0 ? fileName : fileName.left(dot);
    const QString extension = dot < 0 ? QString() : fileName.mid(dot + 1).toLower();
    static const QRegularExpression numbered(QStringLiteral("^(.*)(?:-(\\d+))$"));
    // The greedy first group gives up the last number only: a-1-2 with 3 becomes a-1-3.
    if (const auto match = numbered.match(base); match.hasMatch()) base = match.captured(1);
    QString result = base + u'-' + QString::number(count);
    if (!extension.isEmpty()) result += u'.' + extension;
    return result;
}

}  // namespace qm
