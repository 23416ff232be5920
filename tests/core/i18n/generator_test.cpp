// Runs the table generator on small tables, as the build does, and checks what it refuses.
#include "support/build_folders.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

namespace qm {
namespace {
using namespace Qt::StringLiterals;

// A small English table with every kind of key.
const QString kEnglish = uR"({
  "appName": "Quillmoss",
  "general": {"open": "Open", "count": "Files: {done}/{total}", "prefix": "Status: "},
  "receivePage": {"subTitle": {"@plural": "count", "one": "a file", "other": "{count} files from {alias}"}},
  "webSharePage": {"title": "Share via Link"},
  "aliasGenerator": {"fruits": ["Apple", "Pear"]},
  "tray": {"open": "Open"}
})"_s;

// What one run of the generator left behind: its exit code, its standard error, and the generated
// C++ source, which stays empty unless code was asked for and written.
struct GeneratorRun {
    int exitCode = -1;
    QString errors;
    QString source;
};

// Writes the tables, given as file name and text, into a fresh temporary folder, runs the Python
// script on that folder and collects the outcome. The folder is deleted on return, so whatever a
// test needs from it has to be read into the result here.
GeneratorRun generate(const std::map<QString, QString>& tables, bool writeCode = false) {
    QTemporaryDir dir;
    for (const auto& [name, text] : tables) {
        // The file is local to the loop body, so it is closed and its buffered text is written out
        // before the script starts reading.
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
    }
    QStringList arguments{test::sourceFolder() + u"/src/core/i18n/tables/generate_translations.py"_s,
                          dir.path()};
    // Without these arguments the script is given no place to write code, which is enough for
    // tests that only look at what it refuses.
    if (writeCode) arguments << u"--header"_s << dir.filePath(u"out.h"_s) << u"--source"_s << dir.filePath(u"out.cpp"_s);
    QProcess python;
    // findExecutable() gives an empty path when there is no python3. The process then cannot
    // start, and the wait below reports the failure.
    python.start(QStandardPaths::findExecutable(u"python3"_s), arguments);
    // Waits at most 20 seconds, so a script that hangs fails the test instead of blocking it.
    EXPECT_TRUE(python.waitForFinished(20000));
    GeneratorRun run{python.exitCode(), QString::fromUtf8(python.readAllStandardError()), {}};
    QFile source(dir.filePath(u"out.cpp"_s));
    // A run that was refused may leave no out.cpp. Opening it then fails and source stays empty,
    // which is not an error at this point.
    if (writeCode && source.open(QIODevice::ReadOnly)) run.source = QString::fromUtf8(source.readAll());
    return run;
}

// One faulty table and the complaint it must cause. `what` only labels the row in a failure, and
// `message` may be just a part of the full error text.
struct BrokenCase {
    const char* what;
    QString file;
    QString table;
    QString message;
};

TEST(TableGenerator, RefusesInconsistentTables) {
    // Placeholders are compared by name with the English text: "{done} / {totl}" against
    // "{done}/{total}" has {totl} too many and lacks {total}. For a plural the forms count
    // together, so "1" and "{count}" lack only {alias}, although the first form has no {count}
    // either. A link is followed before the comparison, so general.open linked to general.count
    // brings in {done} and {total}, which the English "Open" does not have.
    const BrokenCase cases[] = {
        {"key English lacks", u"ar.json"_s, uR"({"general": {"opem": "x"}})"_s,
         u"ar.json: general.opem: key not in the English table"_s},
        {"section English lacks", u"ja-JP.json"_s, uR"({"sendTab": {"sendModes": {"link": "x"}}})"_s,
         u"ja-JP.json: sendTab: key not in the English table"_s},
        {"unknown placeholder", u"ar.json"_s, uR"({"general": {"count": "{done} / {totl}"}})"_s,
         u"ar.json: general.count: placeholders differ from English: unknown {totl}; missing {total}"_s},
        {"placeholder added to a plain text", u"ru-RU.json"_s, uR"({"general": {"open": "{x}"}})"_s,
         u"ru-RU.json: general.open: placeholders differ from English: unknown {x}"_s},
        {"plural drops a parameter", u"ko-KR.json"_s,
         uR"({"receivePage": {"subTitle": {"@plural": "count", "one": "1", "other": "{count}"}}})"_s,
         u"ko-KR.json: receivePage.subTitle: placeholders differ from English: missing {alias}"_s},
        {"plural without one", u"ar.json"_s,
         uR"({"receivePage": {"subTitle": {"@plural": "count", "other": "{count} {alias}"}}})"_s,
         u"ar.json: receivePage.subTitle: a plural needs the forms one and other; missing: one"_s},
        {"plural without other", u"en.json"_s,
         uR"({"receivePage": {"subTitle": {"@plural": "count", "zero": "none", "one": "one"}}})"_s,
         u"en.json: receivePage.subTitle: a plural needs the forms one and other; missing: other"_s},
        {"unknown plural form", u"ar.json"_s,
         uR"({"receivePage": {"subTitle": {"@plural": "count", "one": "a", "some": "b", "other": "{alias}"}}})"_s,
         u"unknown plural form \"some\""_s},
        {"plural counting another parameter", u"ar.json"_s,
         uR"({"receivePage": {"subTitle": {"@plural": "n", "one": "a {alias}", "other": "{n} {alias}"}}})"_s,
         u"plural counts \"n\", English counts \"count\""_s},
        {"text where English has a plural", u"zh-CN.json"_s, uR"({"receivePage": {"subTitle": "{count}"}})"_s,
         u"zh-CN.json: receivePage.subTitle: is a text here but a plural in English"_s},
        {"section where English has a text", u"ar.json"_s, uR"({"general": {"open": {"now": "x"}}})"_s,
         u"ar.json: general.open: is a section here but a text in English"_s},
        {"word list too short", u"ru-RU.json"_s, uR"({"aliasGenerator": {"fruits": ["Яблоко"]}})"_s,
         u"ru-RU.json: aliasGenerator.fruits: word list has 1 words, English has 2"_s},
        {"word list with a number", u"ru-RU.json"_s, uR"({"aliasGenerator": {"fruits": ["a", 2]}})"_s,
         u"a word list may hold only strings"_s},
        {"link to a missing key", u"ar.json"_s, uR"({"tray": {"open": "@:general.opem"}})"_s,
         u"ar.json: tray.open: links to the missing key \"general.opem\""_s},
        {"link to a section", u"ar.json"_s, uR"({"tray": {"open": "@:general"}})"_s,
         u"links to the section \"general\""_s},
        {"links in a circle", u"ar.json"_s, uR"({"tray": {"open": "@:general.open"}, "general": {"open": "@:tray.open"}})"_s,
         u"links in a circle"_s},
        {"link to a text with other parameters", u"ar.json"_s, uR"({"general": {"open": "@:general.count"}})"_s,
         u"ar.json: general.open: placeholders differ from English: unknown {done}, {total}"_s},
        {"number for a text", u"ar.json"_s, uR"({"general": {"open": 3}})"_s, u"unsupported value 3"_s},
        {"not JSON", u"ar.json"_s, uR"({"general": )"_s, u"ar.json: unreadable"_s},
        {"key twice", u"ar.json"_s, uR"({"appName": "a", "appName": "b"})"_s, u"key \"appName\" appears twice"_s},
        {"table of no locale", u"fr.json"_s, uR"({})"_s, u"fr.json: not the table of any locale"_s},
        {"a key that is not a name", u"ar.json"_s, uR"({"general": {"open-now": "x"}})"_s,
         u"a key must be a name of letters, digits and _"_s},
    };
    for (const BrokenCase& c : cases) {
        // Each case starts from the valid English table, so the only fault is the one in the row.
        std::map<QString, QString> tables{{u"en.json"_s, kEnglish}};
        // Adds a second table or, for a row about en.json, replaces the English one, so that the
        // reference table itself is checked too.
        tables[c.file] = c.table;
        const GeneratorRun run = generate(tables);
        EXPECT_EQ(run.exitCode, 1) << c.what;
        // The exit code alone would not do: Python also ends with 1 when a script dies of an
        // uncaught exception. The message shows that the intended check refused the table.
        EXPECT_TRUE(run.errors.contains(c.message)) << c.what << "\n" << run.errors.toStdString();
    }
}

TEST(TableGenerator, RefusesAMissingEnglishTable) {
    // An empty translation is not a fault in itself, since missing keys fall back to English. Here
    // there is nothing to fall back to or compare with.
    const GeneratorRun run = generate({{u"ar.json"_s, u"{}"_s}});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.errors.contains(u"en.json is missing"_s)) << run.errors.toStdString();
}

TEST(TableGenerator, AcceptsFallbacksLinksAndLocaleOnlySections) {
    // The Arabic count names {total} before {done}: a translation may reorder placeholders as long
    // as the names match. Its singular leaves out {count}, which the other form supplies. Arabic
    // has no webSharePage at all, to show the fallback.
    const GeneratorRun run = generate(
        {{u"en.json"_s, kEnglish},
         {u"ar.json"_s, uR"({"general": {"open": "فتح", "count": "{total} / {done}"}, "tray": {"open": "@:general.open"},
            "receivePage": {"subTitle": {"@plural": "count", "one": "ملف من {alias}", "other": "{count} من {alias}"}}})"_s},
         // The one locale that may carry a section of its own, linked from a key English has.
         {u"zh-HK.json"_s, uR"({"sendTab": {"sendModes": {"link": "鏈接分享"}}, "webSharePage": {"title": "@:sendTab.sendModes.link"}})"_s}},
        true);
    // Stops here on a refusal, because the searches below would otherwise run on an empty source
    // and bury the real error.
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    // An accepted run must also be silent, so fallbacks and the section only zh-HK has may not
    // cause warnings.
    EXPECT_TRUE(run.errors.isEmpty());
    // The links are resolved in their own locale; missing keys take the English text.
    const qsizetype arabic = run.source.indexOf(u"kEntriesAr[]"_s);
    const qsizetype hongKong = run.source.indexOf(u"kEntriesZhHk[]"_s);
    // indexOf() gives -1 for a name it does not find, so both positions are checked before they
    // are used to cut out text.
    ASSERT_GT(arabic, 0);
    ASSERT_GT(hongKong, arabic);
    // Cuts from the array's name to the first "};" after it. Searching only this piece keeps an
    // entry of another locale from satisfying a check meant for Arabic.
    const QString arabicTable = run.source.mid(arabic, run.source.indexOf(u"};"_s, arabic) - arabic);
    const QString hongKongTable = run.source.mid(hongKong, run.source.indexOf(u"};"_s, hongKong) - hongKong);
    EXPECT_TRUE(arabicTable.contains(u"{u\"\\u0641\\u062A\\u062D\"},  // tray.open"_s)) << arabicTable.toStdString();
    EXPECT_TRUE(arabicTable.contains(u"{u\"Share via Link\"},  // webSharePage.title"_s));
    // The title comes through the link from the section that only this locale has.
    EXPECT_TRUE(hongKongTable.contains(u"{u\"\\u93C8\\u63A5\\u5206\\u4EAB\"},  // webSharePage.title"_s))
        << hongKongTable.toStdString();
    EXPECT_FALSE(run.source.contains(u"sendModes"_s));  // no accessor and no entry of its own
}

}  // namespace
}  // namespace qm
