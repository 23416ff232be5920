/*
 * Pins the paths and full addresses that are built for talking to a peer. The first test fixes the
 * path of each listed route in both protocol versions, the second the scheme, host, port, version
 * choice and query escaping of whole URLs, and the third parses a built URL again to see that an
 * awkward query value comes back unchanged. The tests handle text only; nothing is connected to.
 */
#include "core/lan/api_route.h"

#include <QUrl>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace qm {
namespace {

TEST(ApiRoute, PathsOfBothVersions) {
    struct Case {
        ApiRoute route;
        const char* v1;
        const char* v2;
    };
    // Most routes differ between the versions just in the v1 or v2 segment. Two were given other
    // names as well: prepareUpload is send-request in v1 and upload is send, so a v1 path can't be
    // had by swapping the version segment.
    const Case cases[] = {
        {ApiRoute::info, "/api/parcelnet/v1/info", "/api/parcelnet/v2/info"},
        {ApiRoute::registerDevice, "/api/parcelnet/v1/register", "/api/parcelnet/v2/register"},
        {ApiRoute::prepareUpload, "/api/parcelnet/v1/send-request", "/api/parcelnet/v2/prepare-upload"},
        {ApiRoute::upload, "/api/parcelnet/v1/send", "/api/parcelnet/v2/upload"},
        {ApiRoute::directMessage, "/api/parcelnet/v1/direct-message", "/api/parcelnet/v2/direct-message"},
        {ApiRoute::syncClipboard, "/api/parcelnet/v1/sync-clipboard", "/api/parcelnet/v2/sync-clipboard"},
        {ApiRoute::requestClipboardSetting, "/api/parcelnet/v1/request-clipboard-setting",
         "/api/parcelnet/v2/request-clipboard-setting"},
        {ApiRoute::connect, "/api/parcelnet/v1/connect", "/api/parcelnet/v2/connect"},
        {ApiRoute::isConnect, "/api/parcelnet/v1/is-connect", "/api/parcelnet/v2/is-connect"},
        {ApiRoute::cancel, "/api/parcelnet/v1/cancel", "/api/parcelnet/v2/cancel"},
        {ApiRoute::show, "/api/parcelnet/v1/show", "/api/parcelnet/v2/show"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(apiRouteV1(c.route), QString::fromLatin1(c.v1));
        EXPECT_EQ(apiRouteV2(c.route), QString::fromLatin1(c.v2));
    }
}

TEST(ApiRoute, AddressesAsThePeerNeedsThem) {
    struct Case {
        QString built;
        const char* expected;
    };
    // The pairs must come out in the order given here, since the expected URLs are compared as
    // whole strings: sessionId, fileId, token.
    const UrlQuery upload{{QStringLiteral("sessionId"), QStringLiteral("S")},
                          {QStringLiteral("fileId"), QStringLiteral("F")},
                          {QStringLiteral("token"), QStringLiteral("T")}};
    // The peer's version string picks the path: "1.0" gives v1, while "1.5" and "2.0" give v2; the
    // targetRaw rows take no version and give v2. An empty UrlQuery still leaves a trailing "?",
    // unlike passing no query. Reserved characters in a value are escaped, so "a&b" becomes
    // "a%26b" and a blank becomes "%20", not "+".
    const Case cases[] = {
        {targetRaw(ApiRoute::info, QStringLiteral("192.168.1.7"), 53317, false),
         "http://192.168.1.7:53317/api/parcelnet/v2/info"},
        {targetRaw(ApiRoute::show, QStringLiteral("127.0.0.1"), 8080, true), "https://127.0.0.1:8080/api/parcelnet/v2/show"},
        {targetDirect(ApiRoute::prepareUpload, QStringLiteral("10.0.0.2"), 53317, true, QStringLiteral("1.0")),
         "https://10.0.0.2:53317/api/parcelnet/v1/send-request"},
        {targetDirect(ApiRoute::prepareUpload, QStringLiteral("10.0.0.2"), 53317, true, QStringLiteral("1.5")),
         "https://10.0.0.2:53317/api/parcelnet/v2/prepare-upload"},
        {targetDirect(ApiRoute::upload, QStringLiteral("10.0.0.2"), 53317, false, QStringLiteral("2.0"), upload),
         "http://10.0.0.2:53317/api/parcelnet/v2/upload?sessionId=S&fileId=F&token=T"},
        {targetDirect(ApiRoute::upload, QStringLiteral("10.0.0.2"), 53317, false, QStringLiteral("1.0"), upload),
         "http://10.0.0.2:53317/api/parcelnet/v1/send?sessionId=S&fileId=F&token=T"},
        {targetDirect(ApiRoute::cancel, QStringLiteral("10.0.0.2"), 53317, false, QStringLiteral("2.0"), UrlQuery{}),
         "http://10.0.0.2:53317/api/parcelnet/v2/cancel?"},
        {targetDirect(ApiRoute::info, QStringLiteral("10.0.0.2"), 53317, false, QStringLiteral("2.0"),
                      UrlQuery{{QStringLiteral("fingerprint"), QStringLiteral("ABC123")}}),
         "http://10.0.0.2:53317/api/parcelnet/v2/info?fingerprint=ABC123"},
        {targetDirect(ApiRoute::cancel, QStringLiteral("10.0.0.2"), 53317, false, QStringLiteral("2.0"),
                      UrlQuery{{QStringLiteral("sessionId"), QStringLiteral("a&b=c#d e+f/%")}}),
         "http://10.0.0.2:53317/api/parcelnet/v2/cancel?sessionId=a%26b%3Dc%23d%20e%2Bf%2F%25"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.built, QString::fromLatin1(c.expected));
}

TEST(ApiRoute, QueryValuesSurviveTheRoundTrip) {
    const QString value = QStringLiteral("a&b=c#d e+f/%ü");
    // Unescaped, the "&" would end the token value after "a" and the "#" would start the fragment,
    // so the rest would be lost when the URL is parsed.
    const QUrl url(targetDirect(ApiRoute::upload, QStringLiteral("10.0.0.2"), 1, false, QStringLiteral("2.0"),
                                UrlQuery{{QStringLiteral("token"), value}}));
    EXPECT_EQ(QUrlQuery(url).queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded), value);
    // The "/" inside the value must not leak into the path either.
    EXPECT_EQ(url.path(), QStringLiteral("/api/parcelnet/v2/upload"));
}

}  // namespace
}  // namespace qm
