/*
 * Derives folder paths and breadcrumb steps from the path a drive shows. The parent and name
 * functions start from the form with a trailing slash, so "/a/b" and "/a/b/" give the same
 * answers.
 */
#include "core/drive/pan_selector_data.h"

#include "core/i18n/translations.h"

namespace qm {

QString PanSelectorData::getSelectPath() const {
    if (path.isEmpty()) return QStringLiteral("/");
    return path.endsWith(u'/') ? path : path + u'/';
}

QString PanSelectorData::getParentPath() const {
    const QString shown = getSelectPath();
    if (shown == QStringLiteral("/")) return shown;
    const QString trimmed = shown.chopped(1);
    // For "/a/b/" the trimmed text is "/a/b", its last slash is at 2, and the first 3 characters
    // are "/a/".
    return trimmed.left(trimmed.lastIndexOf(u'/') + 1);
}

// The result lies beside the shown folder, not in it: "/a/b/" with "c" gives "/a/c".
QString PanSelectorData::getNewPath(const QString& name) const { return getParentPath() + name; }

QString PanSelectorData::getFolderName() const {
    const QString shown = getSelectPath();
    if (shown == QStringLiteral("/")) return shown;
    const QString trimmed = shown.chopped(1);
    return trimmed.mid(trimmed.lastIndexOf(u'/') + 1);
}

std::vector<PanFolderInfo> PanSelectorData::generateFolders() const {
    std::vector<PanFolderInfo> steps{{t().general.rootDirectory(), QStringLiteral("/")}};
    if (path == QStringLiteral("/")) return steps;
    QString walked;
    // "/a/b/" adds "a" at "/a" and "b" at "/a/b"; empty parts are skipped, so doubled or trailing
    // slashes add no step.
    for (const QString& segment : path.split(u'/', Qt::SkipEmptyParts)) {
        walked += u'/' + segment;
        steps.push_back({segment, walked});
    }
    return steps;
}

}  // namespace qm
