/*
 * Checks the text functions between drive paths and WebDAV addresses: names are vetted, decoded
 * paths become percent-encoded request addresses, and addresses from a listing are turned back
 * into decoded paths. The tests work on strings alone, so no server is needed, and most walk a
 * table that pairs an input with its expected result. Where a null stands in a table, the function
 * has to refuse the input or leave it out instead of repairing it.
 */
#include "core/drive/webdav_paths.h"

#include "support/qt_print.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

// Both slash kinds are refused because either could split one name into several segments. Dots are
// refused as whole names only: "." and ".." move within a path, while "..." and ".hidden" are
// ordinary names.
TEST(WebDavPaths, NamesThatCannotBeAPathSegmentAreRefused) {
    const struct {
        QString name;
        bool safe;
    } cases[] = {
        {QStringLiteral("report.pdf"), true},
        {QStringLiteral("a b#?%&+.txt"), true},
        {QStringLiteral("ü 文件.txt"), true},
        {QStringLiteral(".hidden"), true},
        {QStringLiteral("..."), true},
        {QString(), false},
        {QStringLiteral("."), false},
        {QStringLiteral(".."), false},
        {QStringLiteral("a/b"), false},
        {QStringLiteral("a\\b"), false},
        {QStringLiteral("..\\..\\x"), false},
        {QStringLiteral("a") + QChar(0) + QStringLiteral("b"), false},
    };
    for (const auto& c : cases) EXPECT_EQ(isSafeEntryName(c.name), c.safe) << c.name.toStdString();
}

TEST(WebDavPaths, EverySegmentIsPercentEncodedUnderTheBase) {
    // The base is encoded already and has to come through as it is: its %20 must not turn into
    // %2520. The path is plain text, so there a percent sign is data and "100%" becomes "100%25".
    const QString base = QStringLiteral("https://dav.example:8443/remote%20dav/");
    const struct {
        QString path;
        const char* url;  // null: refused
    } cases[] = {
        {QStringLiteral("/"), "https://dav.example:8443/remote%20dav/"},
        {QString(), "https://dav.example:8443/remote%20dav/"},
        {QStringLiteral("/a b/c#d?e.txt"), "https://dav.example:8443/remote%20dav/a%20b/c%23d%3Fe.txt"},
        {QStringLiteral("/folder/"), "https://dav.example:8443/remote%20dav/folder/"},
        {QStringLiteral("/100%/x+y&z=1"), "https://dav.example:8443/remote%20dav/100%25/x%2By%26z%3D1"},
        {QStringLiteral("/ü/文"), "https://dav.example:8443/remote%20dav/%C3%BC/%E6%96%87"},
        {QStringLiteral("//a//b"), "https://dav.example:8443/remote%20dav/a/b"},
        {QStringLiteral("/a/../etc/passwd"), nullptr},
        {QStringLiteral("/./a"), nullptr},
        {QStringLiteral("/a\\..\\b"), nullptr},
    };
    for (const auto& c : cases) {
        const Result<QString> url = remoteUrl(base, c.path);
        if (!c.url) {
            EXPECT_FALSE(url.ok()) << c.path.toStdString();
            continue;
        }
        // Ends the test before value() is read from a failed result.
        ASSERT_TRUE(url.ok()) << c.path.toStdString();
        EXPECT_EQ(url.value(), QString::fromUtf8(c.url)) << c.path.toStdString();
    }
    // A base needs a web scheme: a file address is refused, and so is one with no scheme at all.
    EXPECT_FALSE(remoteUrl(QStringLiteral("file:///etc/"), QStringLiteral("/passwd")).ok());
    EXPECT_FALSE(remoteUrl(QStringLiteral("dav.example/x"), QStringLiteral("/a")).ok());
}

// A raw "#" or "?" in a listed address belongs to the name and starts no fragment or query. An
// encoded slash such as "a%2Fb.txt" is left out, since decoding it would turn one name into two
// segments.
TEST(WebDavPaths, ListedAddressesBecomeDecodedPathsUnderTheBase) {
    const QString base = QStringLiteral("http://127.0.0.1:8080/remote%20dav/");
    const struct {
        const char* href;
        const char* path;  // null: left out
    } cases[] = {
        {"/remote%20dav/a%20b/", "/a b/"},
        {"/remote%20dav/a%20b/c%23d.txt", "/a b/c#d.txt"},
        {"http://127.0.0.1:8080/remote%20dav/x.txt", "/x.txt"},
        {"/remote%20dav/%C3%BC.txt", "/ü.txt"},
        {"/remote%20dav/ü raw.txt", "/ü raw.txt"},
        {"/remote%20dav/%C3%BC-ü/文", "/ü-ü/文"},
        {"/remote%20dav/", "/"},
        {"/remote%20dav/report#old", "/report#old"},
        {"/remote%20dav/q?x.txt", "/q?x.txt"},
        {"/remote%20dav/a#b/c?d/", "/a#b/c?d/"},
        {"http://127.0.0.1:8080/remote%20dav/hash#x", "/hash#x"},
        {"http://127.0.0.1:8080/remote%20dav/", "/"},
        {"/remote%20dav/a%2Fb.txt", nullptr},
        {"/remote%20dav/a%5Cb.txt", nullptr},
        {"/remote%20dav/..", nullptr},
        {"/remote%20dav/%2E%2E/", nullptr},
        {"/remote%20dav/a%00b", nullptr},
        {"/other/x.txt", nullptr},
        {"/remote/x.txt", nullptr},
    };
    for (const auto& c : cases) {
        const std::optional<QString> path = pathUnderBase(base, QString::fromUtf8(c.href));
        if (!c.path) EXPECT_EQ(path, std::nullopt) << c.href;
        else EXPECT_EQ(path, QString::fromUtf8(c.path)) << c.href;
    }
    // Half of a surrogate pair, which no name on disk can hold, comes out as valid text.
    for (const QChar half : {QChar(0xD83D), QChar(0xDE00)}) {
        // 0xD83D is a first half and 0xDE00 a second half. With "a" before and "b" after, neither
        // has its partner, so copying it unchanged would fail the UTF-16 check.
        const std::optional<QString> path = pathUnderBase(base, QStringLiteral("/remote%20dav/a") + half + u'b');
        ASSERT_TRUE(path.has_value());
        EXPECT_TRUE(QStringView(*path).isValidUtf16()) << path->toStdString();
    }
}

// Parents come outermost first, which is the order in which folders can be created. The path
// itself is left out even when it ends in a slash, and so is the root, so "/a" gives an empty
// list.
TEST(WebDavPaths, ParentFoldersFromTheRoot) {
    EXPECT_EQ(parentFolders(QStringLiteral("/a/b/c.txt")), (QStringList{QStringLiteral("/a/"), QStringLiteral("/a/b/")}));
    EXPECT_EQ(parentFolders(QStringLiteral("/a/b/")), QStringList{QStringLiteral("/a/")});
    EXPECT_EQ(parentFolders(QStringLiteral("/a")), QStringList{});
}

// An address typed as people write it becomes one a request can use; one encoded already stays.
TEST(WebDavPaths, ATypedDriveAddressIsEncodedOnlyWhereItMustBe) {
    // A percent sign followed by two hex digits counts as encoded, so "%2F" stays, while "100%"
    // and "%zz" get "%25". Unlike in remoteUrl, "&" is left alone here. Text without a scheme
    // comes back untouched, spaces included.
    const struct {
        QString typed;
        QString saved;
    } cases[] = {
        {QStringLiteral("https://dav.example/remote.php/dav/files/John Doe/"),
         QStringLiteral("https://dav.example/remote.php/dav/files/John%20Doe/")},
        {QStringLiteral("https://dav.example/remote.php/dav/files/John%20Doe/"),
         QStringLiteral("https://dav.example/remote.php/dav/files/John%20Doe/")},
        {QStringLiteral("http://127.0.0.1:8080/Caf\u00e9 & Co/"), QStringLiteral("http://127.0.0.1:8080/Caf%C3%A9%20&%20Co/")},
        {QStringLiteral("http://h/100%/a%2Fb/%zz"), QStringLiteral("http://h/100%25/a%2Fb/%25zz")},
        {QStringLiteral("http://h/~user/dav;x=1/"), QStringLiteral("http://h/~user/dav;x=1/")},
        {QStringLiteral("http://Host.Example"), QStringLiteral("http://Host.Example")},
        {QStringLiteral("dav.example/a b"), QStringLiteral("dav.example/a b")},
    };
    for (const auto& c : cases) EXPECT_EQ(encodedDriveAddress(c.typed), c.saved) << c.typed.toStdString();
}

}  // namespace
}  // namespace qm
