// The generated tables of every locale against the table files they come from: a key a locale
// defines shows its own text, a key it lacks shows English, links show their target's text.
#include "core/i18n/generated_strings.h"
#include "core/i18n/translation_entry.h"
#include "support/build_folders.h"

#include <QFile>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

namespace qm {
namespace {
using namespace Qt::StringLiterals;
using nlohmann::json;

// The order is that of TranslationEntry::pluralForms: expectedEntry uses the position here as the
// index there, so one is 1 and other is 5. Reordering the names would compare the wrong forms.
constexpr std::string_view kPluralForms[] = {"zero", "one", "two", "few", "many", "other"};

// Table files are read as UTF-8, while key paths and entries hold UTF-16, so texts are converted
// before they are compared.
std::u16string utf16(const std::string& text) { return QString::fromStdString(text).toStdU16String(); }

// Every leaf of a table by dotted path; plurals are leaves.
void flatten(const json& node, const std::string& prefix, std::map<std::string, json>& leaves) {
    for (const auto& [key, value] : node.items()) {
        const std::string path = prefix.empty() ? key : prefix + "." + key;
        // A plural is an object too and is told apart by its "@plural" member; without this check
        // its forms would become keys of their own. {"a": {"b": "x"}} gives the single leaf a.b,
        // and an array of words stays one leaf.
        if (value.is_object() && !value.contains("@plural")) {
            flatten(value, path, leaves);
        } else {
            leaves[path] = value;
        }
    }
}

// Reads the table named by the locale's tag, such as zh-CN.json, from the source folder. A file
// that cannot be opened gives nullopt, which the callers judge for themselves, while malformed
// JSON makes parse throw and so fails the test.
std::optional<std::map<std::string, json>> tableOf(AppLocale locale) {
    QFile file(test::sourceFolder() + u"/src/core/i18n/tables/"_s + languageTag(locale) + u".json"_s);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    std::map<std::string, json> leaves;
    flatten(json::parse(file.readAll().toStdString()), "", leaves);
    return leaves;
}

std::optional<std::size_t> indexOf(const std::string& path) {
    // The index found here also serves for translationEntries, whose entries stand in the order of
    // the key paths.
    const auto paths = translationKeyPaths();
    for (std::size_t i = 0; i < paths.size(); ++i) {
        if (paths[i] == utf16(path)) return i;
    }
    return std::nullopt;
}

// The entry a table value stands for, when it is no link.
TranslationEntry expectedEntry(const json& value, std::vector<std::u16string>& storage,
                               std::vector<std::u16string_view>& words) {
    storage.clear();
    words.clear();
    // The views in words point into these strings, so storage must not grow into new memory while
    // it is filled. Room for 16 covers a single text or the six plural forms, and an array adds
    // its own length. The next call clears both vectors, so a result has to be used before it.
    storage.reserve(16 + (value.is_array() ? value.size() : 0));
    TranslationEntry entry;
    if (value.is_string()) {
        entry.text = storage.emplace_back(utf16(value.get<std::string>()));
    } else if (value.is_object()) {
        for (std::size_t f = 0; f < std::size(kPluralForms); ++f) {
            const std::string form(kPluralForms[f]);
            // A form the table lacks stays unset in the entry, so the comparison also notices a
            // generated form that has no source.
            if (value.contains(form)) entry.pluralForms[f] = storage.emplace_back(utf16(value[form].get<std::string>()));
        }
    } else {
        for (const json& word : value) words.push_back(storage.emplace_back(utf16(word.get<std::string>())));
        // Assigned after the loop, when words has its final size and will not move its elements
        // any more.
        entry.words = words;
    }
    return entry;
}

TEST(LocaleTables, EveryKeyShowsItsOwnTextOrEnglish) {
    const auto paths = translationKeyPaths();
    const auto english = translationEntries(AppLocale::en);
    for (const AppLocale locale : AppLocaleUtils::locales) {
        const auto entries = translationEntries(locale);
        // Paths and entries are matched by position below, so unequal lengths must end the test
        // before the loop.
        ASSERT_EQ(entries.size(), paths.size());
        const auto table = tableOf(locale);
        // English must have its table, as it is what the others fall back to. Another locale may
        // lack its file, and then English is expected for its whole list of keys.
        ASSERT_TRUE(table || locale != AppLocale::en);
        std::vector<std::u16string> storage;
        std::vector<std::u16string_view> words;
        for (std::size_t i = 0; i < paths.size(); ++i) {
            const std::string path = QStringView(paths[i]).toString().toStdString();
            const std::string where = languageTag(locale).toStdString() + ": " + path;
            // Without a table this is an empty iterator that must not be compared; the condition
            // below tests the table first and so does not reach it.
            const auto own = table ? table->find(path) : std::map<std::string, json>::iterator{};
            if (!table || own == table->end()) {
                EXPECT_EQ(entries[i], english[i]) << where << " should show English";
                continue;
            }
            const json& value = own->second;
            if (value.is_string() && value.get<std::string>().starts_with("@:")) {
                // Two characters are cut off, so "@:general.open" looks up general.open.
                const auto target = indexOf(value.get<std::string>().substr(2));
                if (target) {
                    // Link and target are both taken from this locale's entries, so a link to a
                    // key the locale lacks is expected to show English.
                    EXPECT_EQ(entries[i], entries[*target]) << where << " should show its link's text";
                }
                continue;
            }
            EXPECT_EQ(entries[i], expectedEntry(value, storage, words)) << where;
        }
    }
}

TEST(LocaleTables, NoTextIsEmptyInAnyLocale) {
    const auto paths = translationKeyPaths();
    for (const AppLocale locale : AppLocaleUtils::locales) {
        const auto entries = translationEntries(locale);
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const TranslationEntry& entry = entries[i];
            // Index 5 is the other form, taken as the sign of a plural. Word lists and plurals
            // leave text unused, so just the remaining entries must have one.
            const bool plainText = entry.words.empty() && !entry.pluralForms[5];
            if (plainText) {
                EXPECT_FALSE(entry.text.empty()) << languageTag(locale).toStdString() << ": "
                                                 << QStringView(paths[i]).toString().toStdString();
            }
        }
    }
}

TEST(LocaleTables, SharedTextsAgreeInEveryLocale) {
    for (const AppLocale locale : AppLocaleUtils::locales) {
        // Built without a resolver, unlike the roots in the sample tests, so the plural checks
        // below cover what a root does by itself.
        const Strings s(locale);
        const std::string where = languageTag(locale).toStdString();
        EXPECT_EQ(s.appName(), u"Quillmoss"_s) << where;
        EXPECT_EQ(s.dialogs.errorDialog.title(), s.general.error()) << where;
        EXPECT_EQ(s.web.waiting(), s.sendPage.waiting()) << where;
        EXPECT_EQ(s.receiveOptionsPage.destination(), s.settingsTab.receive.destination()) << where;
        EXPECT_EQ(s.aboutPage.title(), s.general.aboutQuillmoss()) << where;
        if (locale != AppLocale::en) {
            EXPECT_EQ(s.tray.open(), s.general.open()) << where;
        }
        // Every locale joins an alias the same way, from lists of the English lengths.
        EXPECT_EQ(s.aliasGenerator.combination(u"A"_s, u"B"_s), u"A B"_s) << where;
        // Equal lengths let one pair of indexes name an alias in any of these locales.
        EXPECT_EQ(s.aliasGenerator.adjectives().size(), 38) << where;
        EXPECT_EQ(s.aliasGenerator.fruits().size(), 26) << where;
        for (const QString& word : s.aliasGenerator.adjectives() + s.aliasGenerator.fruits()) {
            EXPECT_FALSE(word.trimmed().isEmpty()) << where;
        }
        // Both plurals have both forms everywhere: one for 1, other for 0 and 21.
        EXPECT_NE(s.receivePage.subTitle(1), s.receivePage.subTitle(2)) << where;
        EXPECT_TRUE(s.receivePage.subTitle(21).contains(u"21"_s)) << where;
        // Putting 0 in place of 21 must give the text for 0, which proves that both counts use the
        // same form. That holds for Russian as well, where grammar would treat 21 like 1.
        EXPECT_EQ(s.receivePage.subTitle(0), QString(s.receivePage.subTitle(21)).replace(u"21"_s, u"0"_s)) << where;
        EXPECT_NE(s.webSharePage.openLink(1), s.webSharePage.openLink(0)) << where;
        // 0 and 3 give identical texts, so the other form of this plural does not show its count.
        EXPECT_EQ(s.webSharePage.openLink(0), s.webSharePage.openLink(3)) << where;
    }
}

TEST(LocaleTables, TraditionalChineseTablesDefineEveryKeyButTheAliasWords) {
    const auto english = tableOf(AppLocale::en);
    ASSERT_TRUE(english);
    for (const AppLocale locale : {AppLocale::zhHk, AppLocale::zhTw}) {
        const auto table = tableOf(locale);
        ASSERT_TRUE(table);
        std::vector<std::string> missing;
        for (const auto& [path, value] : *english) {
            // The dot in the prefix limits the exception to keys inside that section. Missing
            // paths are collected first, so a failure lists them together and not one at a time.
            if (!path.starts_with("aliasGenerator.") && !table->contains(path)) missing.push_back(path);
        }
        EXPECT_EQ(missing, std::vector<std::string>{}) << languageTag(locale).toStdString();
    }
}

// The ideographic colon belongs to the Chinese and Japanese scripts; elsewhere it reads as a stray mark.
TEST(LocaleTables, OnlyChineseAndJapaneseTextsUseTheIdeographicColon) {
    for (const AppLocale locale : {AppLocale::en, AppLocale::ar, AppLocale::ruRu, AppLocale::koKr}) {
        const auto table = tableOf(locale);
        // These four locales must have a table file; without this check a missing one could not be
        // searched.
        ASSERT_TRUE(table);
        std::vector<std::string> found;
        for (const auto& [path, value] : *table) {
            // dump() writes the whole value as one UTF-8 string, so a single search covers a text,
            // the forms of a plural and the words of a list.
            if (value.dump().find("\xEF\xBC\x9A") != std::string::npos) found.push_back(path);
        }
        EXPECT_EQ(found, std::vector<std::string>{}) << languageTag(locale).toStdString();
    }
}

// The window's own buttons speak Simplified Chinese too, not the English they fall back to.
TEST(LocaleTables, SimplifiedChineseNamesTheMoreButton) {
    EXPECT_EQ(Strings(AppLocale::zhCn).general.more(), u"\u66F4\u591A"_s);
}

// Repeats the word list check on roots without a plural resolver, as the lists do not depend on
// one.
TEST(LocaleTables, ChineseLocalesFormAliasesFromTheEnglishWords) {
    const Strings en(AppLocale::en);
    for (const AppLocale locale : {AppLocale::zhCn, AppLocale::zhHk, AppLocale::zhTw}) {
        const Strings s(locale);
        EXPECT_EQ(s.aliasGenerator.adjectives(), en.aliasGenerator.adjectives());
        EXPECT_EQ(s.aliasGenerator.fruits(), en.aliasGenerator.fruits());
    }
}

}  // namespace
}  // namespace qm
