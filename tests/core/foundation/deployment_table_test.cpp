/*
 * Keeps three lists of the deployment settings equal: the declarations found in the program's
 * sources, the array kAllDeploymentSettings and the table in README.md. Sources and README are
 * read as text with regular expressions, and each setting becomes one "variable=file key" entry in
 * a set. The array stands in the middle: it is compared with the sources first and with the README
 * after that.
 */
#include "core/foundation/deployment_settings.h"
#include "support/build_folders.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

namespace qm {
namespace {

// A file that cannot be opened reads as empty. The test rules this out for the README, but in the
// source scan such a file just declares nothing.
QString readText(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll());
}

// "QUILLMOSS_X=fileKey" for each setting, the form both sides are compared in.
using SettingNames = QSet<QString>;
QString named(const QString& environmentName, const QString& fileKey) { return environmentName + u'=' + fileKey; }

struct TableRow {
    QString environmentName;
    QString fileKey;
    QString form;
    QString use;
};

// The rows of the table under the README's "Deployment settings" heading.
std::vector<TableRow> readmeRows(const QString& readme) {
    std::vector<TableRow> rows;
    // The heading must match exactly and stand on a line of its own. Without it there are no rows,
    // and the final comparison fails.
    const qsizetype start = readme.indexOf(QStringLiteral("\n## Deployment settings\n"));
    if (start < 0) return rows;
    // Starts one character later so that it does not find the same heading again. Deeper headings
    // such as "### " do not match and stay in the section.
    const qsizetype end = readme.indexOf(QStringLiteral("\n## "), start + 1);
    const QString section = readme.mid(start, end < 0 ? -1 : end - start);
    // The first two cells need backquotes around a single word, which keeps out the table's header
    // and its line of dashes.
    static const QRegularExpression row(QStringLiteral(R"(^\|\s*`(\w+)`\s*\|\s*`(\w+)`\s*\|([^|]*)\|([^|]*)\|\s*$)"),
                                        QRegularExpression::MultilineOption);
    for (auto it = row.globalMatch(section); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        rows.push_back({m.captured(1), m.captured(2), m.captured(3).trimmed(), m.captured(4).trimmed()});
    }
    return rows;
}

// Every setting declared anywhere in the program's sources, also one left out of the list.
SettingNames declaredInSources() {
    SettingNames names;
    // Finds declarations of the form DeploymentSetting name{"VARIABLE", "fileKey", also when
    // broken over several lines. One written with an equals sign before the brace is not found.
    // The raw string needs its own delimiter because the pattern itself contains a parenthesis
    // followed by a quote.
    static const QRegularExpression declaration(
        QStringLiteral(R"re(DeploymentSetting\s+\w+\s*\{\s*"(\w+)"\s*,\s*"(\w+)")re"));
    QDirIterator files(test::sourceFolder() + QStringLiteral("/src"), {QStringLiteral("*.h"), QStringLiteral("*.cpp")},
                       QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString text = readText(files.next());
        for (auto it = declaration.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            names.insert(named(m.captured(1), m.captured(2)));
        }
    }
    return names;
}

TEST(DeploymentTable, TheReadmeListsEverySettingTheProgramReadsWithItsFormAndUse) {
    SettingNames listed;
    for (const DeploymentSetting* setting : kAllDeploymentSettings) {
        listed.insert(named(QString::fromLatin1(setting->environmentName), QString::fromLatin1(setting->fileKey)));
    }
    // Set equality works both ways: it also fails for a listed setting whose declaration the
    // pattern does not find.
    EXPECT_EQ(declaredInSources(), listed) << "a declared setting is missing from the list of all settings";

    const QString readme = readText(test::sourceFolder() + QStringLiteral("/README.md"));
    ASSERT_FALSE(readme.isEmpty()) << "README.md not found in " << test::sourceFolder().toStdString();
    SettingNames inTable;
    for (const TableRow& row : readmeRows(readme)) {
        SCOPED_TRACE(row.environmentName.toStdString());
        EXPECT_FALSE(row.form.isEmpty()) << "a row without the value's form";
        EXPECT_FALSE(row.use.isEmpty()) << "a row without the value's use";
        // Asked before the insert, since the set would swallow a repeated row.
        EXPECT_FALSE(inTable.contains(named(row.environmentName, row.fileKey))) << "a setting listed twice";
        inTable.insert(named(row.environmentName, row.fileKey));
    }
    // A QSet has no fixed order; sorted lines make the texts comparable and a failure readable.
    const auto sorted = [](const SettingNames& names) {
        QStringList list(names.begin(), names.end());
        list.sort();
        return list.join(u'\n').toStdString();
    };
    EXPECT_EQ(sorted(inTable), sorted(listed));
}

}  // namespace
}  // namespace qm
