/*
 * Checks how a WebDAV folder listing is turned into entries, or into an error that says why it was
 * refused. Most tests hand hand-built XML straight to parseFolderListing and compare paths, names,
 * types and times. The rest serve the XML from a loopback HTTP server and read it through
 * WebDavClient::readDir, whose callback list() turns into a plain result. Some tests change state
 * of the whole process (the TZ variable, the locale, the root log listener), so a change has to be
 * undone before other tests depend on it.
 */
#include "webdav_test_support.h"

#include "core/drive/webdav_client.h"
#include "core/drive/webdav_listing.h"
#include "core/foundation/logger.h"
#include "core/i18n/locale_settings.h"
#include "core/net/http_date.h"
#include "core/net/curl_engine.h"
#include "support/event_loop.h"
#include "support/held_decode_pool.h"
#include "support/qt_print.h"
#include "support/test_http_server.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <gtest/gtest.h>

#include <ctime>
#include <mutex>

namespace qm {
namespace {

using Listing = Result<std::vector<WebDavEntry>>;

// Gives one file entry: the empty resourcetype means it is no collection. Both arguments are
// pasted in as they are, so they must already be valid XML text.
QByteArray responseXml(const QByteArray& href, const QByteArray& modified) {
    return "<D:response><D:href>" + href + "</D:href><D:propstat><D:prop><D:resourcetype/>"
           "<D:getcontentlength>5</D:getcontentlength><D:getlastmodified>" + modified +
           "</D:getlastmodified></D:prop><D:status>HTTP/1.1 200 OK</D:status></D:propstat></D:response>";
}

QByteArray multistatus(const QByteArray& responses) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><D:multistatus xmlns:D=\"DAV:\">" +
           responseXml("/dav/", "Sun, 06 Nov 1994 08:49:37 GMT") + responses + "</D:multistatus>";
}

// Waits for the callback of readDir and hands its answer back as a return value. A wait that runs
// out becomes an Error, so callers fail at their ok() check with a readable message instead of
// reading an empty optional.
Listing list(const WebDavClient& dav, const QString& path = QStringLiteral("/")) {
    const std::optional<Listing> listed = test::awaitAnswer<Listing>(
        [&](QObject* r, std::function<void(Listing)> done) { dav.readDir(path, r, std::move(done)); }, 60000);
    return listed ? *listed : Listing(Error{QStringLiteral("no answer in time")});
}

// Each call makes an engine of its own, so no two clients here share one. The user and password
// are fillers: the request handlers in these tests do not look at them.
WebDavClient clientOf(const QString& url) {
    return WebDavClient({QString(), url, QStringLiteral("u"), QStringLiteral("p")}, CurlEngine::create(QStringLiteral("listing-test")));
}

// The type comes from the flag alone and the address from href alone, so a test can make the two
// disagree. Length and date are left out, and such an entry must still be listed.
QByteArray typedResponseXml(const QByteArray& href, bool collection) {
    return "<D:response><D:href>" + href + "</D:href><D:propstat><D:prop><D:resourcetype>" +
           (collection ? "<D:collection/>" : "") + "</D:resourcetype></D:prop><D:status>HTTP/1.1 200 OK</D:status>"
           "</D:propstat></D:response>";
}

// Every HTTP date form, and ISO 8601 with a zone as some servers (chezdav) write it.
TEST(WebDavListing, EveryDateFormGivesTheModificationTime) {
    // The order matters to the checks below: the first six write one and the same moment, the last
    // two give none. In the offset form, 10:19:37 less 01:30 is 08:49:37 UTC; the two-digit year
    // 94 must be read as 1994, and the spaces around the form with microseconds must not matter.
    const QByteArray listing = multistatus(responseXml("/dav/imf.txt", "Sun, 06 Nov 1994 08:49:37 GMT") +
                                           responseXml("/dav/rfc850.txt", "Sunday, 06-Nov-94 08:49:37 GMT") +
                                           responseXml("/dav/asctime.txt", "Sun Nov  6 08:49:37 1994") +
                                           responseXml("/dav/iso.txt", "1994-11-06T08:49:37Z") +
                                           responseXml("/dav/iso-micro.txt", " 1994-11-06T08:49:37.000000Z ") +
                                           responseXml("/dav/iso-offset.txt", "1994-11-06T10:19:37+01:30") +
                                           responseXml("/dav/no-zone.txt", "1994-11-06T08:49:37") +
                                           responseXml("/dav/unreadable.txt", "yesterday"));
    const Listing parsed = parseFolderListing(listing, QStringLiteral("http://127.0.0.1/dav/"));
    ASSERT_TRUE(parsed.ok()) << parsed.error().message.toStdString();
    ASSERT_EQ(parsed->size(), 8u);
    const QDateTime expected = QDateTime(QDate(1994, 11, 6), QTime(8, 49, 37), Qt::UTC).toLocalTime();
    for (std::size_t i = 0; i < 6; ++i) {
        const WebDavEntry& entry = (*parsed)[i];
        // QDateTime compares moments, so this would also hold for a time still kept in UTC. That
        // is why date, time of day and offset are compared separately below.
        EXPECT_EQ(entry.modified, expected) << entry.name.toStdString();
        if (entry.modified) {
            // Shown as the local clock showed it.
            EXPECT_EQ(entry.modified->date(), expected.date()) << entry.name.toStdString();
            EXPECT_EQ(entry.modified->time(), expected.time()) << entry.name.toStdString();
            EXPECT_EQ(entry.modified->offsetFromUtc(), expected.offsetFromUtc()) << entry.name.toStdString();
        }
    }
    EXPECT_EQ((*parsed)[6].modified, std::nullopt) << "a time without a zone names no moment";
    EXPECT_EQ(parsed->back().modified, std::nullopt) << "a date in no known form is absent";
}

QByteArray folderXml(const QByteArray& href) { return typedResponseXml(href, true); }

// The folder's own entry is known by its address, wherever the server puts it, however it writes
// it; without one, every entry is the folder's.
TEST(WebDavListing, TheFoldersOwnEntryIsFoundByItsAddressWhereverItStands) {
    // The file comes before the inner folder in every case, so one expected list serves them all:
    // the folder's own entry must neither show up nor disturb the order of the others.
    const QByteArray file = typedResponseXml("/dav/sub/a.txt", false);
    const QByteArray inner = folderXml("/dav/sub/inner/");
    const struct {
        const char* what;
        QByteArray responses;
    } cases[] = {
        {"first", folderXml("/dav/sub/") + file + inner},
        {"last, as chezdav may", file + inner + folderXml("/dav/sub/")},
        {"between", file + folderXml("/dav/sub/") + inner},
        {"without its trailing slash", file + folderXml("/dav/sub") + inner},
        {"percent-encoded", file + inner + folderXml("/dav/%73ub/")},
        {"as a complete address", file + inner + folderXml("http://127.0.0.1/dav/sub/")},
        {"twice", folderXml("/dav/sub/") + file + inner + folderXml("/dav/sub/")},
        {"missing", file + inner},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Written out here instead of calling multistatus(), which would add an entry for /dav/,
        // the parent of the folder being read.
        const QByteArray listing = "<?xml version=\"1.0\"?><D:multistatus xmlns:D=\"DAV:\">" + c.responses + "</D:multistatus>";
        // The last argument is the folder's path as the client names it, and the entries' paths
        // are built on it: /dav/sub/a.txt comes out as /sub/a.txt. Here it has no trailing slash,
        // and the paths must still be joined with exactly one.
        const Listing parsed = parseFolderListing(listing, QStringLiteral("http://127.0.0.1/dav/sub/"), QStringLiteral("/sub"));
        ASSERT_TRUE(parsed.ok()) << parsed.error().message.toStdString();
        QStringList paths;
        for (const WebDavEntry& entry : *parsed) paths.append(entry.path);
        EXPECT_EQ(paths, QStringList({QStringLiteral("/sub/a.txt"), QStringLiteral("/sub/inner/")}));
    }
}

// Entries whose addresses all lie outside the folder that answered mean the addresses were read
// against the wrong folder: an error, never an empty folder.
TEST(WebDavListing, AListingWhoseEveryEntryIsLeftOutIsAnError) {
    // The folder lies under /tmpdav/ while the entries of the first listing lie under /dav/, so
    // not one address matches.
    const QString folder = QStringLiteral("http://127.0.0.1/tmpdav/sub/");
    const auto read = [&](const QByteArray& responses) {
        return parseFolderListing("<?xml version=\"1.0\"?><D:multistatus xmlns:D=\"DAV:\">" + responses + "</D:multistatus>",
                                  folder, QStringLiteral("/sub/"));
    };
    // Both entries count as left out, including the one that looks like the folder's own, hence
    // the 2 in the message. The address it quotes is the first one, as the server wrote it.
    const Listing elsewhere = read(folderXml("/dav/sub/") + typedResponseXml("/dav/sub/a.txt", false));
    ASSERT_FALSE(elsewhere.ok());
    EXPECT_EQ(elsewhere.error().message,
              QStringLiteral("none of the 2 entries of the folder listing lies inside the folder http://127.0.0.1/tmpdav/sub/ "
                             "(the first: /dav/sub/)"));

    // The error needs entries of which none belongs to the folder. A listing that holds just the
    // folder itself, or no entry at all, is an empty folder and no failure.
    const Listing onlyItself = read(folderXml("/tmpdav/sub/"));
    ASSERT_TRUE(onlyItself.ok()) << onlyItself.error().message.toStdString();
    EXPECT_TRUE(onlyItself->empty());
    const Listing nothing = read("");
    ASSERT_TRUE(nothing.ok());
    EXPECT_TRUE(nothing->empty());
}

// A folder listed by a small server that names its own entry last, as chezdav does.
TEST(WebDavListing, AServerThatListsTheFolderLastShowsEveryFile) {
    const QByteArray listing = "<?xml version=\"1.0\"?><D:multistatus xmlns:D=\"DAV:\">" +
                               typedResponseXml("/sub/a.txt", false) + typedResponseXml("/sub/b.txt", false) +
                               folderXml("/sub/") + "</D:multistatus>";
    // Any target but /sub/ gets a 404, so the test also fails if the client asks for the folder
    // under another address, such as one without the trailing slash. The handler refers to
    // listing, which is declared first and so outlives the server.
    test::TestHttpServer server(test::serverAt(QStringLiteral("127.0.0.74")), [&](const test::TestHttpServer::Request& request) {
        if (request.target != "/sub/") return std::optional(test::TestHttpServer::Response{404, "text/plain", ""});
        return std::optional(test::TestHttpServer::Response{207, "application/xml", listing});
    });
    ASSERT_TRUE(server.listening());
    // The client's base address is the root of the server, so the hrefs carry no /dav/ in front.
    const Listing listed = list(clientOf(server.url(QStringLiteral("/"))), QStringLiteral("/sub/"));
    ASSERT_TRUE(listed.ok()) << listed.error().message.toStdString();
    QStringList names;
    for (const WebDavEntry& entry : *listed) names.append(entry.name);
    EXPECT_EQ(names, QStringList({QStringLiteral("a.txt"), QStringLiteral("b.txt")}));
}

// Sets TZ for as long as it lives, as if the program had been started with it; none unsets it.
class ZoneOfTheProcess {
public:
    // qgetenv gives an empty array both for an unset TZ and for an empty one, so whether it was
    // set is kept separately. Both are read in the initialisers, before the body changes the
    // variable.
    explicit ZoneOfTheProcess(const char* zone) : before_(qgetenv("TZ")), hadOne_(qEnvironmentVariableIsSet("TZ")) {
        if (zone) qputenv("TZ", zone);
        else qunsetenv("TZ");
        // Makes the C library take up the new TZ. localtime_r is not bound to look at the variable
        // again by itself, so without this call the old zone could stay in force.
        tzset();
    }
    // Runs at the end of each round of a loop and also when an ASSERT leaves the test early, so no
    // zone leaks into the next round or the next test.
    ~ZoneOfTheProcess() {
        if (hadOne_) qputenv("TZ", before_);
        else qunsetenv("TZ");
        tzset();
    }

private:
    const QByteArray before_;
    const bool hadOne_;
};

// The listing gives each time on the clock the C library's local time shows, in every zone it
// may run in: summer and winter, half-hour changes, a rule written out, and a zone nobody knows.
TEST(WebDavListing, ModificationTimesAreTheLocalClocksInEveryZone) {
    // Picked around the changes of the clock. In Berlin, 00:59:59 UTC on 31 March is 01:59:59 at
    // +01:00, and one second later it is 03:00:00 at +02:00. On 27 October, 00:30 and 01:30 UTC
    // both show 02:30 there and differ only in the offset. The date at the end of 2038 lies beyond
    // what a signed 32-bit count of seconds can hold.
    const std::vector<QByteArray> dates{"Mon, 15 Jan 2024 12:00:00 GMT", "Mon, 15 Jul 2024 12:00:00 GMT",
                                        "Sun, 31 Mar 2024 00:59:59 GMT", "Sun, 31 Mar 2024 01:00:00 GMT",
                                        "Sun, 27 Oct 2024 00:30:00 GMT", "Sun, 27 Oct 2024 01:30:00 GMT",
                                        "Sun, 07 Apr 2024 15:00:00 GMT", "Thu, 01 Jan 1970 00:00:00 GMT",
                                        "Fri, 31 Dec 2038 23:59:59 GMT"};
    QByteArray responses;
    // The cast picks one overload of QByteArray::number; std::size_t may match none exactly and
    // leave the call ambiguous. The entries are simply called 0, 1, 2 and so on.
    for (std::size_t i = 0; i < dates.size(); ++i) responses += responseXml("/dav/" + QByteArray::number(qulonglong(i)), dates[i]);
    const QByteArray listing = multistatus(responses);
    // The cast is needed because the element type of the braced list is deduced: a bare nullptr
    // beside string literals would give two different types and not compile.
    for (const char* zone : {static_cast<const char*>(nullptr), "UTC", "Europe/Berlin", ":Europe/Berlin", "America/New_York",
                             "Australia/Lord_Howe", "Asia/Kolkata", "EST5EDT,M3.2.0,M11.1.0", "Nowhere/Unknown"}) {
        SCOPED_TRACE(zone ? zone : "TZ unset");
        // Must be in force before the parse and until the comparisons are done, since both the
        // listing's times and the expected ones are worked out in the local zone of that moment.
        const ZoneOfTheProcess inZone(zone);
        const Listing parsed = parseFolderListing(listing, QStringLiteral("http://127.0.0.1/dav/"));
        ASSERT_TRUE(parsed.ok()) << parsed.error().message.toStdString();
        ASSERT_EQ(parsed->size(), dates.size());
        for (std::size_t i = 0; i < dates.size(); ++i) {
            SCOPED_TRACE(dates[i].toStdString());
            const QDateTime local = parseHttpDate(QString::fromLatin1(dates[i]))->toLocalTime();
            const std::optional<QDateTime>& modified = (*parsed)[i].modified;
            ASSERT_TRUE(modified.has_value());
            EXPECT_EQ(*modified, local);
            EXPECT_EQ(modified->date(), local.date());
            EXPECT_EQ(modified->time(), local.time());
            // The check that tells apart the two moments of an autumn night that show the same
            // date and time on the clock.
            EXPECT_EQ(modified->offsetFromUtc(), local.offsetFromUtc());
        }
    }
}

// The resource type says what an entry is; its address only where it lies and what it is called.
TEST(WebDavListing, AnEntryIsAFolderByItsTypeWhateverItsAddressEndsIn) {
    struct Case {
        QByteArray href;
        bool collection;
        QString path;
        QString name;
    };
    // In the expected values a folder's path ends in a slash and a file's does not, whatever the
    // href has, and a name never carries one. Doubled slashes count as one, so //dav//double//
    // gives /double. The bytes C3 A9 are the UTF-8 form of U+00E9, so the last name must come out
    // decoded.
    const std::vector<Case> cases{
        {"/dav/file.txt", false, QStringLiteral("/file.txt"), QStringLiteral("file.txt")},
        {"/dav/listed-as-folder/", false, QStringLiteral("/listed-as-folder"), QStringLiteral("listed-as-folder")},
        {"/dav/folder/", true, QStringLiteral("/folder/"), QStringLiteral("folder")},
        {"/dav/no-slash", true, QStringLiteral("/no-slash/"), QStringLiteral("no-slash")},
        {"//dav//double//", false, QStringLiteral("/double"), QStringLiteral("double")},
        {"http://127.0.0.1/dav/Caf%C3%A9/", true, QStringLiteral("/Caf\u00e9/"), QStringLiteral("Caf\u00e9")},
    };
    QByteArray responses;
    for (const Case& c : cases) responses += typedResponseXml(c.href, c.collection);
    const Listing parsed = parseFolderListing(multistatus(responses), QStringLiteral("http://127.0.0.1/dav/"));
    ASSERT_TRUE(parsed.ok()) << parsed.error().message.toStdString();
    ASSERT_EQ(parsed->size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const WebDavEntry& entry = (*parsed)[i];
        EXPECT_EQ(entry.path, cases[i].path) << cases[i].href.toStdString();
        EXPECT_EQ(entry.isDir, cases[i].collection) << cases[i].href.toStdString();
        EXPECT_EQ(entry.name, cases[i].name) << cases[i].href.toStdString();
    }
}

// A listing read the same whatever prefix names the WebDAV namespace and however the text of a
// name is written; an answer that declares entities, breaks off or is not XML is refused, saying why.
TEST(WebDavListing, WrittenFormsOfTheAnswer) {
    // A case uses either paths or error: an empty error means the answer must be read. Errors are
    // compared by their start only, so the exact position within the line is left open.
    struct Case {
        const char* what;
        QByteArray answer;
        QStringList paths;  // the entries read, or
        QString error;  // the start of the error
    };
    // Has no propstat at all: the folder's own entry is known by its address, so it needs no
    // properties.
    const QByteArray folderItself = "<D:response><D:href>/dav/</D:href></D:response>";
    const auto apache = [&](const QByteArray& responses) {
        return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<D:multistatus xmlns:D=\"DAV:\">" + folderItself + responses +
               "</D:multistatus>\n";
    };
    const auto file = [](const QByteArray& href) {
        return "<D:response><D:href>" + href + "</D:href><D:propstat><D:prop><D:resourcetype/></D:prop>"
               "<D:status>HTTP/1.1 200 OK</D:status></D:propstat></D:response>";
    };
    // At roughly 145 bytes an entry, 3000 of them make more than 400 KB, so elements and names get
    // split wherever one read ends and the next begins. The paths are collected in the same order
    // to show that nothing is lost, doubled or moved.
    QByteArray many;
    QStringList manyPaths;
    for (int i = 0; i < 3000; ++i) {
        many += file("/dav/" + QByteArray::number(i));
        manyPaths.append(QStringLiteral("/%1").arg(i));
    }
    // This one is expected when the first element is not multistatus in the DAV: namespace, or
    // when no element is found. The other is expected when a multistatus answer fails further on,
    // and also for an entity declaration, although that stands before the first element.
    const QString notMultistatus = QStringLiteral("the folder listing is not a WebDAV multistatus answer");
    const QString unreadable = QStringLiteral("the folder listing cannot be read: ");
    // The two broken-off answers are cut at chosen places. Dropping 20 bytes takes the 17 of the
    // closing multistatus tag with its line break and 3 more, so the last closing response tag
    // loses its end. Keeping 120 bytes leaves 4 after the 116 that end with the folder's own
    // entry, so the text stops inside the next opening tag. With declared entities the answer must
    // be refused at the first declaration, whether or not the entity is used.
    const std::vector<Case> cases{
        {"another prefix",
         "<a:multistatus xmlns:a=\"DAV:\"><a:response><a:href>/dav/</a:href></a:response><a:response><a:href>/dav/x.txt"
         "</a:href><a:propstat><a:prop/><a:status>HTTP/1.1 200 OK</a:status></a:propstat></a:response></a:multistatus>",
         {QStringLiteral("/x.txt")}, {}},
        {"the default namespace",
         "<multistatus xmlns=\"DAV:\"><response><href>/dav/</href></response><response><href>/dav/x.txt</href>"
         "<propstat><prop><resourcetype><collection/></resourcetype></prop><status>HTTP/1.1 200 OK</status></propstat>"
         "</response></multistatus>",
         {QStringLiteral("/x.txt/")}, {}},
        {"prefixes declared on each response, as Apache does",
         apache("<D:response xmlns:lp1=\"DAV:\"><D:href>/dav/d</D:href><D:propstat><D:prop><lp1:resourcetype>"
                "<D:collection/></lp1:resourcetype></D:prop><lp1:status>HTTP/1.1 200 OK</lp1:status></D:propstat>"
                "</D:response>"),
         {QStringLiteral("/d/")}, {}},
        {"elements of the same names in other namespaces",
         apache("<D:response><x:href xmlns:x=\"urn:other\">/dav/wrong</x:href><href>/dav/wrong</href><D:href>/dav/right"
                "</D:href><D:propstat><D:prop><D:resourcetype><collection xmlns=\"urn:other\"/></D:resourcetype></D:prop>"
                "<D:status>HTTP/1.1 200 OK</D:status></D:propstat></D:response>"),
         {QStringLiteral("/right")}, {}},
        {"a prefix bound to DAV: inside another element",
         apache("<x:wrapper xmlns:x=\"DAV:\"><x:href>/dav/not-a-response</x:href></x:wrapper>" + file("/dav/after")),
         {QStringLiteral("/after")}, {}},
        {"entities, character references, CDATA and a comment in names",
         apache(file("/dav/a&amp;b") + file("/dav/caf&#233;&#x2603;") + file("<![CDATA[/dav/c&d<e>]]>") +
                file("/dav/com<!-- a comment -->ment") + file("/dav/&lt;tag&gt;&apos;&quot;")),
         {QStringLiteral("/a&b"), QStringLiteral("/caf\u00e9\u2603"), QStringLiteral("/c&d<e>"), QStringLiteral("/comment"),
          QStringLiteral("/<tag>'\"")},
         {}},
        {"percent-encoded names",
         apache(file("/dav/a%26b%20c") + file("/dav/%E2%98%83") + file("/dav/100%25") + file("/dav/Caf%C3%A9")),
         {QStringLiteral("/a&b c"), QStringLiteral("/\u2603"), QStringLiteral("/100%"), QStringLiteral("/Caf\u00e9")}, {}},
        {"an answer in Latin-1",
         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><D:multistatus xmlns:D=\"DAV:\">" + folderItself +
             file("/dav/caf\xe9") + "</D:multistatus>",
         {QStringLiteral("/caf\u00e9")}, {}},
        {"a listing longer than what is read at once", apache(many), manyPaths, {}},
        {"what follows the end of the multistatus element",
         apache(file("/dav/x")) + "<D:multistatus><not xml", {QStringLiteral("/x")}, {}},
        {"a document type without entities",
         "<?xml version=\"1.0\"?><!DOCTYPE D:multistatus><D:multistatus xmlns:D=\"DAV:\">" + folderItself + file("/dav/x") +
             "</D:multistatus>",
         {QStringLiteral("/x")}, {}},
        {"an entity declared to expand into many",
         "<?xml version=\"1.0\"?><!DOCTYPE D:multistatus [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">"
         "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;\">]><D:multistatus xmlns:D=\"DAV:\">" + folderItself + file("/dav/&c;") +
             "</D:multistatus>",
         {}, unreadable + QStringLiteral("it declares the entity \"a\"")},
        {"an entity from a file of the machine",
         "<?xml version=\"1.0\"?><!DOCTYPE D:multistatus [<!ENTITY e SYSTEM \"file:///etc/hostname\">]>"
         "<D:multistatus xmlns:D=\"DAV:\">" + folderItself + file("/dav/&e;") + "</D:multistatus>",
         {}, unreadable + QStringLiteral("it declares the entity \"e\"")},
        {"an entity of a document type elsewhere",
         "<?xml version=\"1.0\"?><!DOCTYPE D:multistatus SYSTEM \"http://127.0.0.1:1/listing.dtd\">"
         "<D:multistatus xmlns:D=\"DAV:\">" + folderItself + file("/dav/&e;") + "</D:multistatus>",
         {}, unreadable + QStringLiteral("it refers to the entity \"e\" that it does not declare")},
        {"an entity never declared", apache(file("/dav/&e;")), {}, unreadable + QStringLiteral("undefined entity (line 2")},
        {"an answer broken off", apache(file("/dav/x")).chopped(20), {},
         unreadable + QStringLiteral("it ends before its elements are closed (line 2")},
        {"an answer broken off in a tag", apache(file("/dav/x")).left(120), {},
         unreadable + QStringLiteral("it ends before its elements are closed (line 2")},
        {"an element closed by another", apache("<D:response><D:href>/dav/x</D:response>"), {},
         unreadable + QStringLiteral("mismatched tag (line 2")},
        {"an element inside a name", apache("<D:response><D:href>/dav/<D:b>x</D:b></D:href></D:response>"), {},
         unreadable + QStringLiteral("its element href holds an element where only text belongs")},
        {"a prefix never declared", apache("<E:response/>"), {}, unreadable + QStringLiteral("unbound prefix (line 2")},
        {"another first element", "<D:prop xmlns:D=\"DAV:\"/>", {}, notMultistatus},
        {"a multistatus element of another namespace", "<multistatus xmlns=\"urn:other\"/>", {}, notMultistatus},
        {"nothing", "", {}, notMultistatus + QStringLiteral(": no element found (line 1")},
        {"no XML", "HTTP/1.1 207", {}, notMultistatus + QStringLiteral(": not well-formed (invalid token) (line 1")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Listing parsed = parseFolderListing(c.answer, QStringLiteral("http://127.0.0.1/dav/"));
        if (!c.error.isEmpty()) {
            EXPECT_FALSE(parsed.ok());
            // EXPECT_FALSE does not stop the test, so error() is asked for only when there is one.
            if (!parsed.ok()) {
                EXPECT_TRUE(parsed.error().message.startsWith(c.error)) << parsed.error().message.toStdString();
            }
            continue;
        }
        EXPECT_TRUE(parsed.ok()) << parsed.error().message.toStdString();
        if (!parsed.ok()) continue;
        QStringList paths;
        for (const WebDavEntry& entry : *parsed) paths.append(entry.path);
        EXPECT_EQ(paths, c.paths);
    }
}

// Answers every request with a 207 that never ends, counting what it wrote.
class EndlessListingServer : public QObject {
public:
    // Port 0 lets the system pick a free port, which url() then reads back. The server lives on
    // the thread that made it, so it answers only while that thread processes its events.
    explicit EndlessListingServer(const QHostAddress& address) {
        server_.listen(address, 0);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    // Waits for the blank line that ends the request head. The property marks the
                    // socket as being answered, so further data from the client does not start a
                    // second answer on it.
                    if (!socket->readAll().contains("\r\n\r\n") || socket->property("answering").toBool()) return;
                    socket->setProperty("answering", true);
                    // With no Content-Length the body lasts until the connection closes, so the
                    // client cannot tell from the head that the answer is too long.
                    socket->write("HTTP/1.1 207 Multi-Status\r\nContent-Type: application/xml\r\n\r\n"
                                  "<?xml version=\"1.0\"?><D:multistatus xmlns:D=\"DAV:\">");
                    more(socket);
                });
                // Keeps the answer going: whenever the socket has passed on its data, the next
                // piece is queued, until the client hangs up.
                connect(socket, &QTcpSocket::bytesWritten, socket, [this, socket] { more(socket); });
            }
        });
    }

    QString url() const { return QStringLiteral("http://%1:%2/dav/").arg(server_.serverAddress().toString()).arg(server_.serverPort()); }
    qint64 written() const { return written_; }

private:
    // Queues a piece only when the socket has nothing left to send. That keeps memory use to one
    // piece of about half a MiB per connection, and keeps written_ close to what has really gone
    // out.
    void more(QTcpSocket* socket) {
        if (socket->state() != QAbstractSocket::ConnectedState || socket->bytesToWrite() > 0) return;
        const QByteArray piece = responseXml("/dav/again.txt", "Sun, 06 Nov 1994 08:49:37 GMT").repeated(2048);
        written_ += socket->write(piece);
    }

    QTcpServer server_;
    // Counts bytes handed to the sockets, not bytes the client has read, and leaves out the head
    // of the answer.
    qint64 written_ = 0;
};

TEST(WebDavListing, AListingOverTheLimitIsRefusedWithAnErrorNamingIt) {
    EXPECT_TRUE(listingTooLargeText().contains(QStringLiteral("64 MiB"))) << listingTooLargeText().toStdString();

    // The spaces alone fill the limit, so the XML around them pushes the answer over it. Blank
    // text between elements is allowed, so size is the one reason to refuse this listing.
    const QByteArray overLimit = multistatus(QByteArray(kMaxListingBytes, ' '));
    test::TestHttpServer whole(test::serverAt(QStringLiteral("127.0.0.71")), [&](const auto&) {
        return std::optional(test::TestHttpServer::Response{207, "application/xml", overLimit});
    });
    ASSERT_TRUE(whole.listening());
    const Listing refused = list(clientOf(whole.url(QStringLiteral("/dav/"))));
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().message, listingTooLargeText());

    // One that never ends is cut at the limit.
    EndlessListingServer endless(QHostAddress(QStringLiteral("127.0.0.72")));
    const Listing cut = list(clientOf(endless.url()));
    ASSERT_FALSE(cut.ok());
    EXPECT_EQ(cut.error().message, listingTooLargeText());
    // The server runs ahead of the client by whatever the socket buffers on both sides hold. The
    // 32 MiB leave room for that and still show that reading stopped near the limit.
    EXPECT_LT(endless.written(), kMaxListingBytes + 32 * 1024 * 1024) << "read past the limit";
}

// The refusal reaches the drive page as its reason: it reads in the window's language, limit included.
TEST(WebDavListing, TheOverTheLimitErrorSpeaksTheWindowsLanguage) {
    // The settings are one object for the whole process, so a locale set here stays in force for
    // later tests until it is set back.
    LocaleSettings& locales = LocaleSettings::instance();
    // Taken before any locale is set, so it relies on English being in force when the test starts.
    const QString english = listingTooLargeText();
    for (const AppLocale locale : AppLocaleUtils::locales) {
        locales.setLocale(locale);
        const QString text = listingTooLargeText();
        EXPECT_TRUE(text.contains(QStringLiteral("64"))) << text.toStdString();
        // English is skipped because it would be compared with itself; in the other languages an
        // equal text would mean a missing translation.
        if (locale != AppLocale::en) {
            EXPECT_NE(text, english) << languageTag(locale).toStdString();
        }
    }
    // Set before the listing is asked for, so the refusal is worded while Arabic is in force. The
    // number must still appear in the digits 64.
    locales.setLocale(AppLocale::ar);
    test::TestHttpServer whole(test::serverAt(QStringLiteral("127.0.0.75")), [&](const auto&) {
        return std::optional(test::TestHttpServer::Response{207, "application/xml", multistatus(QByteArray(kMaxListingBytes, ' '))});
    });
    ASSERT_TRUE(whole.listening());
    const Listing refused = list(clientOf(whole.url(QStringLiteral("/dav/"))));
    // Set back before the checks on the answer, because a failing ASSERT leaves the test at once
    // and would keep Arabic for the tests that follow.
    locales.setLocale(AppLocale::en);
    ASSERT_FALSE(refused.ok());
    // Compared with the text kept from the start: listingTooLargeText() speaks English again by
    // now, so asking it here would not give the Arabic wording.
    EXPECT_NE(refused.error().message, english);
    EXPECT_TRUE(refused.error().message.contains(QStringLiteral("64"))) << refused.error().message.toStdString();
}

// A log listener that keeps which thread said what.
class ThreadsOfLogLines {
public:
    // The listener runs on the thread that logs, so currentThread() names the speaker. Lines may
    // come from several threads at once, hence the lock. It captures this, so the object has to
    // stay in place while it listens.
    ThreadsOfLogLines() {
        Logger::setRootListener([this](const LogRecord& record) {
            const std::lock_guard lock(mutex_);
            lines_.emplace_back(record.message, QThread::currentThread());
        });
    }
    // Takes the listener away because it points to this object. An empty one is put in its place,
    // not the one that was set before.
    ~ThreadsOfLogLines() { Logger::setRootListener({}); }

    // Gives one element for each matching line, so the size also tells how often it was logged.
    // The result is a copy made under the lock, as other threads may still be adding lines.
    std::vector<QThread*> threadsOf(const QString& start) const {
        const std::lock_guard lock(mutex_);
        std::vector<QThread*> threads;
        for (const auto& [message, thread] : lines_)
            if (message.startsWith(start)) threads.push_back(thread);
        return threads;
    }

private:
    // Mutable so that the const threadsOf can lock it.
    mutable std::mutex mutex_;
    std::vector<std::pair<QString, QThread*>> lines_;
};

// Uses the log line about a left-out entry as a trace of the parse. The name ..%5Cevil decodes to
// ..\evil, which is refused, and the thread that logs the refusal is the one that read the
// listing.
TEST(WebDavListing, TheListingIsReadOffTheThreadThatAskedForIt) {
    // An entry with an unsafe name is left out with a log line, said by the thread that reads.
    const QByteArray listing = multistatus(responseXml("/dav/fine.txt", "Sun, 06 Nov 1994 08:49:37 GMT") +
                                           responseXml("/dav/..%5Cevil", "Sun, 06 Nov 1994 08:49:37 GMT"));
    test::TestHttpServer server(test::serverAt(QStringLiteral("127.0.0.73")), [&](const auto&) {
        return std::optional(test::TestHttpServer::Response{207, "application/xml", listing});
    });
    ASSERT_TRUE(server.listening());
    const WebDavClient dav = clientOf(server.url(QStringLiteral("/dav/")));
    // Has to exist before readDir is called, or the line could be missed.
    const ThreadsOfLogLines log;

    // Every reading thread held: the answer comes, waits for one, and this thread serves its events meanwhile.
    test::HeldDecodePool readers;
    // Without this the checks below would prove nothing, since a free reader could take the
    // listing at once.
    ASSERT_TRUE(readers.holding());
    QObject receiver;
    std::optional<Listing> answer;
    dav.readDir(QStringLiteral("/"), &receiver, [&](Listing listed) { answer = std::move(listed); });
    // Makes sure the request has reached the server, so that a missing answer below is due to the
    // held readers and not to a request never sent.
    ASSERT_TRUE(test::processEventsUntil([&] { return !server.requests().empty(); }));
    EXPECT_TRUE(test::applicationThreadServes());
    // The condition never comes true, so this always runs for its full time and its result is of
    // no interest. It gives the server's answer time to arrive and to be read on this thread, if
    // the client did that.
    test::processEventsUntil([] { return false; }, 1000);
    EXPECT_FALSE(answer.has_value()) << "read on this thread while every reader was held";
    // Stronger than the missing answer: the parse has not run at all, not even with its result
    // held back.
    EXPECT_TRUE(log.threadsOf(QStringLiteral("left out a listed entry")).empty());

    readers.release();
    ASSERT_TRUE(test::processEventsUntil([&] { return answer.has_value(); }));
    ASSERT_TRUE(answer->ok()) << answer->error().message.toStdString();
    // Only fine.txt is left. An unsafe name costs its own entry and does not fail the listing.
    ASSERT_EQ((*answer)->size(), 1u);
    EXPECT_EQ((*answer)->front().name, QStringLiteral("fine.txt"));
    const std::vector<QThread*> readBy = log.threadsOf(QStringLiteral("left out a listed entry"));
    // Exactly one line means the listing was parsed once, so the thread compared below is the one
    // that produced the answer.
    ASSERT_EQ(readBy.size(), 1u);
    EXPECT_NE(readBy.front(), QThread::currentThread());
}

}  // namespace
}  // namespace qm
