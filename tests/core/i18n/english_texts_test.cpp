// The English tables read through the typed accessors: texts exactly as written, parameters
// joined in as they are, plurals and word lists.
#include "core/i18n/generated_strings.h"
#include "core/i18n/text_arg.h"

#include <gtest/gtest.h>

namespace qm {
namespace {
using namespace Qt::StringLiterals;

// Gives each test its own Strings for English, chosen directly and not through the application's
// language setting, so the expected texts do not depend on what other tests have set.
class EnglishTexts : public testing::Test {
protected:
    const Strings en{AppLocale::en};
};

TEST_F(EnglishTexts, PlainTextsKeepBlanksAndPunctuation) {
    // Most rows fix the literal text, trailing blanks included, since "Status: " is meant to have
    // something put behind it. The rows for web.waiting and aboutPage.title compare two accessors
    // instead: they fix that both read the same, not what they read. delete_ and register_ carry
    // an underscore because the bare names are C++ keywords.
    const std::pair<QString, QString> cases[] = {
        {en.appName(), u"Quillmoss"_s},
        {en.locale(), u"English"_s},
        {en.dialogs.cancelSession.title(), u"Cancel Transfer"_s},
        {en.dialogs.cannotOpenFile.title(), u"Can't Open File"_s},
        {en.general.cantFindCode(), u"Cant find code \uFF1F"_s},
        {en.general.connectionStatus(), u"Status: "_s},
        {en.general.ipAddress(), u"IP: "_s},
        {en.general.appUpdateIosTip(), u"iOS: Search \"Quillmoss\" in App Store"_s},
        {en.general.recentTime(), u"Recent: %T"_s},  // the screen replaces %T itself
        {en.general.delete_(), u"Delete"_s},
        {en.general.register_(), u"Register"_s},
        {en.general.video(), u"Video"_s},
        {en.general.videos(), u"Videos"_s},
        {en.general.large(), u">2G"_s},
        {en.settingsTab.general.languageOptions.system(), u"System"_s},
        {en.troubleshootPage.noConnection.solution(),
         u"1. Ensure same Wi-Fi\n2. Check port/multicast settings\n3. Disable AP isolation in router"_s},
        {en.tray.open(), u"Open"_s},
        {en.tray.close(), u"Quit Quillmoss"_s},
        {en.web.waiting(), en.sendPage.waiting()},
        {en.aboutPage.title(), en.general.aboutQuillmoss()},
        {en.assetPicker.unSupportedAssetType(), u"Unsupported format"_s},
    };
    for (const auto& [actual, expected] : cases) EXPECT_EQ(actual, expected);
}

TEST_F(EnglishTexts, ParametersAreJoinedInUnchanged) {
    // Numbers must come out as bare digits with no grouping, from -1 up to the largest signed
    // 64-bit value. An empty argument leaves the text around it untouched, as in the pair of
    // quotes with nothing between. apps(1) gives "1 apps" because that text is not a plural and
    // has a single form. count() takes text as well as numbers.
    const std::pair<QString, QString> cases[] = {
        {en.progressPage.total.count(3, 10), u"Files: 3/10"_s},
        {en.progressPage.total.size(u"1.2 MB"_s, u"-"_s), u"Size: 1.2 MB/-"_s},
        {en.progressPage.total.speed(u"5 KB"_s), u"Speed: 5 KB/s"_s},
        {en.progressPage.total.title.sending(u"0:41"_s), u"Time remaining: 0:41"_s},
        {en.sendTab.selection.files(0), u"Files: 0"_s},
        {en.sendTab.selection.size(u"3 GB"_s), u"Size: 3 GB"_s},
        {en.apkPickerPage.apps(1), u"1 apps"_s},
        {en.troubleshootPage.firewall.solution(53317),
         u"Firewall blocking port 53317. Allow UDP/TCP incoming requests."_s},  // no grouping
        {en.dialogs.cannotOpenFile.content(u""_s), u"Cannot open \"\". File moved or deleted?"_s},
        {en.dialogs.cannotOpenFile.content(u"/tmp/a b"_s), u"Cannot open \"/tmp/a b\". File moved or deleted?"_s},
        {en.dialogs.fileNameInput.original(u""_s), u"Original: "_s},
        {en.webSharePage.pendingRequests(1), u"Pending: 1"_s},
        {en.general.myDeviceTitle(u""_s), u"My Device - "_s},
        {en.general.currentPath(u""_s), u"Path: "_s},
        {en.general.windowTitle(u"Cunning Mango"_s), u"Quillmoss - Cunning Mango"_s},
        {en.general.appUpdateTitle(u"2.1.0"_s), u"New version: 2.1.0"_s},
        {en.general.receivedMessage(u"Images"_s), u"[Received] Images"_s},
        {en.general.totalSize(u"4 KB"_s), u"Total 4 KB"_s},
        {en.progressPage.total.count(-1, 9223372036854775807LL), u"Files: -1/9223372036854775807"_s},
        // A value that looks like a placeholder is not replaced again.
        {en.progressPage.total.count(u"{total}"_s, 5), u"Files: {total}/5"_s},
        {en.aliasGenerator.combination(u"Cunning"_s, u"Mango"_s), u"Cunning Mango"_s},
    };
    // These are EXPECT checks, so a wrong text does not hide the rows after it.
    for (const auto& [actual, expected] : cases) EXPECT_EQ(actual, expected);
}

TEST_F(EnglishTexts, PluralsChooseOneOnlyForOne) {
    // Zero takes the plural form, as English does. 21 is listed because a rule that looks at the
    // last digit, as some languages need, would wrongly choose the singular. The singular of
    // subTitle has no number in it: 1 gives "a file", while 2 gives "2 files".
    const std::tuple<qint64, QString, QString> cases[] = {
        {0, u"wants to send you 0 files."_s, u"Open any link in browser:"_s},
        {1, u"wants to send you a file."_s, u"Open link in browser:"_s},
        {2, u"wants to send you 2 files."_s, u"Open any link in browser:"_s},
        {3, u"wants to send you 3 files."_s, u"Open any link in browser:"_s},
        {21, u"wants to send you 21 files."_s, u"Open any link in browser:"_s},
    };
    for (const auto& [count, subTitle, openLink] : cases) {
        EXPECT_EQ(en.receivePage.subTitle(count), subTitle) << count;
        EXPECT_EQ(en.webSharePage.openLink(count), openLink) << count;
    }
}

TEST_F(EnglishTexts, FileCountsOfTheFileHelperReadSingularForOne) {
    // The last two columns hold only the noun with a leading blank, because filesCount() and
    // downloadTasks() choose the form by the count but leave the number out; whoever shows it puts
    // the number in front. 11 guards against choosing the form by the last digit.
    const std::tuple<qint64, QString, QString, QString, QString> cases[] = {
        {0, u"Download 0 files"_s, u"Upload 0 files"_s, u" files"_s, u" download tasks"_s},
        {1, u"Download 1 file"_s, u"Upload 1 file"_s, u" file"_s, u" download task"_s},
        {2, u"Download 2 files"_s, u"Upload 2 files"_s, u" files"_s, u" download tasks"_s},
        {11, u"Download 11 files"_s, u"Upload 11 files"_s, u" files"_s, u" download tasks"_s},
    };
    for (const auto& [count, download, upload, files, tasks] : cases) {
        EXPECT_EQ(en.general.downloadFiles(count), download) << count;
        EXPECT_EQ(en.general.uploadFiles(count), upload) << count;
        EXPECT_EQ(en.general.filesCount(count), files) << count;
        EXPECT_EQ(en.general.downloadTasks(count), tasks) << count;
    }
}

TEST_F(EnglishTexts, AliasWordListsAreCompleteAndFresh) {
    // Deliberately not const: the list is changed at the end to see whether the change reaches the
    // next read.
    QStringList adjectives = en.aliasGenerator.adjectives();
    const QStringList fruits = en.aliasGenerator.fruits();
    // The sizes are asserted before anything is indexed, because first(), last() and at() need the
    // element to exist. The words checked in the middle would reveal a list that has the right
    // length but has been shifted or reordered.
    ASSERT_EQ(adjectives.size(), 38);
    ASSERT_EQ(fruits.size(), 26);
    EXPECT_EQ(adjectives.first(), u"Adorable"_s);
    EXPECT_EQ(adjectives.at(8), u"Cunning"_s);
    EXPECT_EQ(adjectives.last(), u"Wise"_s);
    EXPECT_EQ(fruits.first(), u"Apple"_s);
    EXPECT_EQ(fruits.at(12), u"Mango"_s);
    EXPECT_EQ(fruits.last(), u"Tomato"_s);
    adjectives[0] = u"Changed"_s;  // each read gives the caller its own list
    EXPECT_EQ(en.aliasGenerator.adjectives().first(), u"Adorable"_s);
}

TEST(JoinPlaceholders, ReplacesNamedPlaceholdersInOnePass) {
    // With a = "1" and b = "{a}", the text "{a}-{b}" gives "1-{a}": what was put in for b is not
    // searched again. Replacing b first and then a would give "1-1". Unknown names, an empty pair
    // of braces, a brace that is never closed and %T all stay as written, and a name may occur
    // more than once.
    const std::tuple<QString, QString> cases[] = {
        {u"{a}-{b}"_s, u"1-{a}"_s},
        {u"{a}{a}"_s, u"11"_s},
        {u"{unknown} {a}"_s, u"{unknown} 1"_s},
        {u"{} {a"_s, u"{} {a"_s},
        {u"%T {b}"_s, u"%T {a}"_s},
        {u""_s, u""_s},
    };
    const QString one = u"1"_s;
    // A value that itself looks like a placeholder, to tell one pass from repeated replacing.
    const QString braced = u"{a}"_s;
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(joinPlaceholders(text, {{u"a", one}, {u"b", braced}}), expected) << text.toStdString();
    }
}

}  // namespace
}  // namespace qm
