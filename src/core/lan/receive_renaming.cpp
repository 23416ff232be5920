/*
 * Pure text helpers for file names, which look only at the last dot and keep no state.
 */
#include "core/lan/receive_renaming.h"

namespace qm {

QString fileExtension(const QString& name) {
    const qsizetype dot = name.lastIndexOf(u'.');
    // "a.tar.GZ" gives "gz", ".profile" gives "profile", and "name." gives an empty text.
    return dot < 0 ? QString() : name.mid(dot + 1).toLower();
}

QString withFileNameKeepExtension(const QString& name, const QString& baseName) {
    return baseName + u'.' + fileExtension(name);
}

QString counterText(std::size_t position, std::size_t count, bool padZero) {
    // Width 0 means no padding; with a count of 12 the width is 2, so 3 becomes "03".
    const int width = padZero ? static_cast<int>(QString::number(count).size()) : 0;
    return QStringLiteral("%1").arg(position, width, 10, QLatin1Char('0'));
}

QString completeTypedName(const QString& typed, const QString& offeredName) {
    const QString name = typed.trimmed();
    if (name.contains(u'.') || !offeredName.contains(u'.')) return name;
    const QString extension = fileExtension(offeredName);
    // Typed "photo" for "IMG.JPG" becomes "photo.jpg"; for "IMG." it stays "photo", without a
    // trailing dot.
    return extension.isEmpty() ? name : name + u'.' + extension;
}

}  // namespace qm
