#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <unistd.h>

namespace qm::test {

// A name (or id) chosen by someone else, as a peer, a drive, a message or the backend could send it.
struct HostileName {
    std::string label;
    QString name;
};

// Names meant to place a file outside its folder or to carry none. "link-out" and "file-link"
// are links that plantLinks makes in the folder.
inline std::vector<HostileName> hostileNames() {
    QString deep;
    for (int i = 0; i < 2100; ++i) deep += QStringLiteral("a/");
    return {
        {"dot-dot", QStringLiteral("..")},
        {"dot", QStringLiteral(".")},
        {"empty", QString()},
        {"slash", QStringLiteral("/")},
        {"backslash", QStringLiteral("\\")},
        {"parent", QStringLiteral("../escape.txt")},
        {"parent-inside", QStringLiteral("a/../../escape.txt")},
        {"backslash-parent", QStringLiteral("..\\..\\escape.txt")},
        {"absolute", QStringLiteral("/etc/passwd")},
        {"drive", QStringLiteral("C:evil.txt")},
        {"nul", QString::fromUtf8("nul\0x", 5)},
        {"newline", QStringLiteral("line\nbreak.txt")},
        {"escape", QStringLiteral("esc\x1b[31m.txt")},
        {"delete", QStringLiteral("del\x7f.txt")},
        {"long", QString(10000, u'a')},
        {"deep", deep + QStringLiteral("f.txt")},
        {"through-link", QStringLiteral("link-out/escape.txt")},
        {"file-link", QStringLiteral("file-link")},
        {"folder-link", QStringLiteral("link-out")},
    };
}

// The links the hostile names go through: `folder`/link-out to the folder `outside`, and
// `folder`/file-link to the file `outside`/target.txt.
inline void plantLinks(const QString& folder, const QString& outside) {
    ASSERT_TRUE(QDir().mkpath(folder) && QDir().mkpath(outside));
    QFile target(outside + QStringLiteral("/target.txt"));
    ASSERT_TRUE(target.open(QIODevice::WriteOnly));
    target.write("outside");
    target.close();
    ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(), QFile::encodeName(folder + QStringLiteral("/link-out")).constData()), 0);
    ASSERT_EQ(::symlink(QFile::encodeName(target.fileName()).constData(),
                        QFile::encodeName(folder + QStringLiteral("/file-link")).constData()),
              0);
}

// What lies in `outside` beside the link target: nothing, unless something escaped.
inline QStringList escapedInto(const QString& outside) {
    QStringList found = QDir(outside).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    found.removeOne(QStringLiteral("target.txt"));
    QFile target(outside + QStringLiteral("/target.txt"));
    if (target.open(QIODevice::ReadOnly) && target.readAll() != "outside") found << QStringLiteral("target.txt changed");
    return found;
}

// Whether `path` names a place in `folder` or below it, by its text (no link followed).
inline bool namesPlaceIn(const QString& folder, const QString& path) {
    const QString clean = QDir::cleanPath(path);
    return clean.startsWith(QDir::cleanPath(folder) + u'/') && clean == path;
}

}  // namespace qm::test
