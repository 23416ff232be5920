/*
 * Checks that upload offers read from raw bytes, and answers written as raw bytes, come out the
 * same as if whole JSON documents had been used. Offers are a table of cases: each body goes
 * through fromJsonBytes() and must give the listed files or be refused. Answers are compared with
 * the text of a tree built here from the same values, then parsed back, and one is also compared
 * with fixed bytes.
 */
#include "core/lan/transfer_dtos.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>

namespace qm {
namespace {

// The info object has a files key of its own, so every accepted case also shows that only the
// files key at the top level is read as the list.
constexpr const char* kOfferInfo = R"({"alias":"A","fingerprint":"F","files":{"x":1}})";

// The text is pasted in unchecked, so a case can pass a list, broken UTF-8 or anything else in
// place of the files object.
QByteArray offerWithFiles(const QByteArray& files) { return QByteArray(R"({"info":)") + kOfferInfo + R"(,"files":)" + files + "}"; }

// Key and id are separate because the map goes by the key in the JSON object, whatever id the
// record holds: one case expects key a with id a2.
std::pair<QString, FileDto> offered(const char* key, const char* id, const char* name, qint64 size) {
    return {QString::fromUtf8(key), FileDto{QString::fromUtf8(id), QString::fromUtf8(name), size, FileType::text, {}, {}, {}, false}};
}
std::pair<QString, FileDto> offered(const char* id, const char* name, qint64 size) { return offered(id, id, name, size); }

// One offer body and the files it gives, or none when the whole offer is refused.
struct OfferCase {
    // This also becomes the googletest name of the case, so it must be unique and made of letters,
    // digits and underscores only.
    const char* name;
    QByteArray body;
    std::optional<FileDtoMap> files;
};

// googletest prints a parameter with this operator, so a failure shows the case name and not the
// bytes of the body.
std::ostream& operator<<(std::ostream& out, const OfferCase& c) { return out << c.name; }

const char* kFileA = R"({"id":"a","fileName":"a.txt","size":1,"fileType":"text/plain"})";
const char* kFileB = R"({"id":"b","fileName":"b.txt","size":2,"fileType":"text/plain"})";

// Each part is appended as a C string and so ends at its first zero byte. Taking parts lets raw
// literals and the shared file records be mixed in one body.
QByteArray joined(std::initializer_list<const char*> parts) {
    QByteArray text;
    for (const char* part : parts) text += part;
    return text;
}

class PrepareUploadOffer : public ::testing::TestWithParam<OfferCase> {};

// The files are read one at a time; the outcome must be the one of reading the whole tree.
TEST_P(PrepareUploadOffer, GivesWhatTheWholeDocumentSays) {
    const OfferCase& c = GetParam();
    const Result<PrepareUploadRequestDto> offer = PrepareUploadRequestDto::fromJsonBytes(c.body);
    if (!c.files) {
        // The streamed text is evaluated only when the expectation fails, which is just when offer
        // holds a value to print.
        EXPECT_FALSE(offer.ok()) << offer->toString().toStdString();
        return;
    }
    ASSERT_TRUE(offer.ok()) << offer.error().message.toStdString();
    EXPECT_EQ(offer->files, *c.files);
    // The same two values fit every accepted case, since all of those bodies are built with
    // kOfferInfo.
    EXPECT_EQ(offer->info.alias, QStringLiteral("A"));
    EXPECT_EQ(offer->info.fingerprint, QStringLiteral("F"));
}

// For repeated keys the last value counts, so a record can be judged only once its object has
// ended: 5 and then a good record under a is accepted, the reverse order is refused. With a, b, a
// the second a replaces the record but keeps the place before b. The same goes for files itself: a
// list followed by an object is accepted, an object followed by null is not. In the cut-off case
// chopped(2) takes the closing braces of files and body, so both records are complete and the
// offer is still refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, PrepareUploadOffer,
    ::testing::Values(
        OfferCase{"twoFiles", offerWithFiles(joined({"{\"a\":", kFileA, ",\"b\":", kFileB, "}"})),
                  FileDtoMap{offered("a", "a.txt", 1), offered("b", "b.txt", 2)}},
        OfferCase{"noFiles", offerWithFiles("{}"), FileDtoMap{}},
        OfferCase{"filesBeforeInfoAndUnknownKeysWithNestedValues",
                  joined({R"({"files":{"a":)", kFileA, R"(},"x":{"files":{"q":[1,{"files":null}]}},"info":)", kOfferInfo,
                        R"(,"y":[{"files":{}}]})"}),
                  FileDtoMap{offered("a", "a.txt", 1)}},
        OfferCase{"unknownAndNestedKeysInAFile",
                  offerWithFiles(R"({"a":{"id":"a","fileName":"a.txt","size":1,"fileType":"text/plain","meta":{"files":{"z":[]}},"tags":["t"]}})"),
                  FileDtoMap{offered("a", "a.txt", 1)}},
        OfferCase{"repeatedIdKeepsFirstPlaceAndLastRecord",
                  offerWithFiles(joined({"{\"a\":", kFileA, ",\"b\":", kFileB, R"(,"a":{"id":"a2","fileName":"n\u00e9w","size":9,"fileType":"text/plain"}})"})),
                  FileDtoMap{offered("a", "a2", "n\xc3\xa9w", 9), offered("b", "b.txt", 2)}},
        OfferCase{"brokenRecordReplacedByAGoodOne", offerWithFiles(joined({R"({"a":5,"a":)", kFileA, "}"})),
                  FileDtoMap{offered("a", "a.txt", 1)}},
        OfferCase{"goodRecordReplacedByABrokenOne", offerWithFiles(joined({"{\"a\":", kFileA, R"(,"a":{"id":"a"}})"})), std::nullopt},
        OfferCase{"repeatedKeyInAFileKeepsTheLastValue",
                  offerWithFiles(R"({"a":{"id":"a","fileName":"a.txt","size":7,"fileType":"text/plain","size":1}})"),
                  FileDtoMap{offered("a", "a.txt", 1)}},
        OfferCase{"repeatedFilesObjectTheLastCounts", joined({R"({"info":)", kOfferInfo, R"(,"files":{"a":)", kFileA, R"(},"files":{"b":)", kFileB, "}}"}),
                  FileDtoMap{offered("b", "b.txt", 2)}},
        OfferCase{"filesObjectThenNull", joined({R"({"info":)", kOfferInfo, R"(,"files":{"a":)", kFileA, R"(},"files":null})"}), std::nullopt},
        OfferCase{"filesListThenObject", joined({R"({"info":)", kOfferInfo, R"(,"files":[{"a":1}],"files":{"b":)", kFileB, "}}"}),
                  FileDtoMap{offered("b", "b.txt", 2)}},
        OfferCase{"filesList", offerWithFiles(joined({"[", kFileA, "]"})), std::nullopt},
        OfferCase{"filesMissing", joined({R"({"info":)", kOfferInfo, "}"}), std::nullopt},
        OfferCase{"infoMissing", joined({R"({"files":{"a":)", kFileA, "}}"}), std::nullopt},
        OfferCase{"infoWithoutAlias", joined({R"({"info":{"fingerprint":"F"},"files":{"a":)", kFileA, "}}"}), std::nullopt},
        OfferCase{"sizeAsText", offerWithFiles(R"({"a":{"id":"a","fileName":"a.txt","size":"1","fileType":"text/plain"}})"), std::nullopt},
        OfferCase{"nameMissing", offerWithFiles(R"({"a":{"id":"a","size":1,"fileType":"text/plain"}})"), std::nullopt},
        OfferCase{"fileNull", offerWithFiles(joined({"{\"a\":", kFileA, R"(,"b":null})"})), std::nullopt},
        OfferCase{"bodyIsAList", joined({"[", offerWithFiles(joined({"{\"a\":", kFileA, "}"})).constData(), "]"}), std::nullopt},
        OfferCase{"bodyIsNull", "null", std::nullopt},
        OfferCase{"invalidUtf8InAName", offerWithFiles(R"({"a":{"id":"a","fileName":"a)" "\xff" R"(.txt","size":1,"fileType":"text/plain"}})"),
                  std::nullopt},
        OfferCase{"loneSurrogateInAnId", offerWithFiles(joined({R"({"\ud800":)", kFileA, "}"})), std::nullopt},
        OfferCase{"cutOffAfterAFile", offerWithFiles(joined({"{\"a\":", kFileA, ",\"b\":", kFileB, "}"})).chopped(2), std::nullopt},
        OfferCase{"textAfterTheObject", offerWithFiles(joined({"{\"a\":", kFileA, "}"})) + "{}", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// The answer's text is written token by token; it must be the text of its tree, whatever the ids
// and tokens hold and however many files there are.
TEST(PrepareUploadAnswer, TextWrittenPieceByPieceMatchesItsTree) {
    // The empty list covers the text without any pair; the third holds quotes, backslashes,
    // control characters and text outside ASCII, in ids as well as tokens.
    const std::vector<FileTokenMap> lists{
        {},
        {{QStringLiteral("f1"), QStringLiteral("t1")}},
        {{QStringLiteral("f\"1\\"), QStringLiteral("t\"\\")},
         {QStringLiteral("\u00e9t\u00e9/\u65e5\U0001F600"), QStringLiteral("\u00e9")},
         {QStringLiteral("c\x01\n\t\x1f"), QStringLiteral("\x7f\u2028")}},
    };
    for (const FileTokenMap& files : lists) {
        const PrepareUploadResponseDto answer{QStringLiteral("s\"\\\u00e9\x02"), files};
        // Starting from an explicit object makes the empty list come out as an object in the tree
        // too. Pairs are added in the order of the list, as the comparison below is byte for byte.
        OrderedJson tokens = OrderedJson::object();
        for (const auto& [id, token] : files) tokens[id.toStdString()] = token.toStdString();
        const OrderedJson tree{{"sessionId", answer.sessionId.toStdString()}, {"files", tokens}};
        EXPECT_EQ(answer.toJsonBytes(), jsonBytes(tree)) << files.size() << " files";
        // Parsing the text back must give an equal answer, which shows that the escapes lose
        // nothing.
        EXPECT_EQ(PrepareUploadResponseDto::fromJson(parseJsonObject(answer.toJsonBytes()).value()).value(), answer);
    }
    const PrepareUploadResponseDto three{QStringLiteral("S"), lists[2]};
    // Fixed bytes pin the format without relying on jsonBytes(): quotes and backslashes get a
    // backslash, newline and tab their short forms, other control characters four lower-case hex
    // digits, while 0x7f, U+2028 and the rest of Unicode stay as plain UTF-8.
    EXPECT_EQ(three.toJsonBytes(),
              QByteArray("{\"sessionId\":\"S\",\"files\":{\"f\\\"1\\\\\":\"t\\\"\\\\\",\"\u00e9t\u00e9/\u65e5\U0001F600\":\"\u00e9\","
                         "\"c\\u0001\\n\\t\\u001f\":\"\x7f\u2028\"}}"));
}

}  // namespace
}  // namespace qm
