/*
 * Checks the field tables that tie the members of a struct to JSON keys, where one table drives
 * both writeRecord and readRecord. Sample is the record under test, and Inner, which has a table
 * of its own, is nested in it. The helpers written and read wrap the two directions. The tests
 * compare exact JSON bytes, read written records back, and match the message for each kind of
 * broken input.
 */
#include "core/foundation/json_record.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

enum class Shade { light, dark };

// Has to give names that parseShade accepts, since the round trip reads the written names back.
QString enumName(Shade shade) { return shade == Shade::light ? QStringLiteral("light") : QStringLiteral("dark"); }

// Compares exactly, case included. An unknown name gives no value, which the reader reports as an
// error: "dim" becomes "names no known value".
std::optional<Shade> parseShade(const QString& name) {
    if (name == QStringLiteral("light")) return Shade::light;
    if (name == QStringLiteral("dark")) return Shade::dark;
    return std::nullopt;
}

struct Inner {
    qint64 level = 0;

    bool operator==(const Inner&) const = default;
    // Only declared here: the table below needs the complete struct, and both function bodies need
    // the table.
    OrderedJson toJson() const;
    static Result<Inner> fromJson(const OrderedJson& json);
};

constexpr JsonField<Inner> kInnerFields[] = {requiredKey<&Inner::level>("level")};

OrderedJson Inner::toJson() const { return writeRecord(*this, kInnerFields); }
Result<Inner> Inner::fromJson(const OrderedJson& json) {
    // The name given here opens the error messages, so a missing level is reported as "Inner: ..."
    // even when Inner is read as part of a Sample.
    return readRecord<Inner>(json, QStringLiteral("Inner"), kInnerFields);
}

// One member of every kind the table takes, under each null rule.
struct Sample {
    QString name;
    std::optional<QString> note;
    int count = 0;
    std::optional<qint64> size;
    Shade shade = Shade::light;
    std::optional<Shade> tint;
    std::optional<QStringList> tags;
    bool flag = false;
    // A default that is not empty, so the tests can tell a kept default from an emptied text.
    QString scope = QStringLiteral("all");
    Inner inner;

    // Compares all members. One that has no row in the table would come back with its default and
    // make the round trip fail once a test sets it to something else.
    bool operator==(const Sample&) const = default;
};

// The order of the rows is part of what is tested, as it decides both the written text and which
// error comes first. Rows for enum members also name the parser that turns the text into a value.
constexpr JsonField<Sample> kSampleFields[] = {
    requiredKey<&Sample::name>("name"),
    nullableKey<&Sample::note>("note"),
    requiredKey<&Sample::count>("count"),
    omittableKey<&Sample::size>("size"),
    requiredKey<&Sample::shade, parseShade>("shade"),
    nullableKey<&Sample::tint, parseShade>("tint"),
    omittableKey<&Sample::tags>("tags"),
    defaultedKey<&Sample::flag>("flag"),
    defaultedKey<&Sample::scope>("scope"),
    requiredKey<&Sample::inner>("inner"),
};

QByteArray written(const Sample& sample) { return jsonBytes(writeRecord(sample, kSampleFields)); }

// Expects well-formed JSON. A wrong type at the top, such as [], parses and is left for readRecord
// to report.
Result<Sample> read(const char* text) {
    return readRecord<Sample>(OrderedJson::parse(text), QStringLiteral("Sample"), kSampleFields);
}

// Keys come out in table order whatever the member order; an absent nullable value is written
// as null, an absent omittable one not at all, a defaulted one always.
TEST(JsonRecord, WritesKeysInTableOrderUnderTheirNullRules) {
    // The values are positional and follow the order of the members in Sample, so a new member
    // needs its value at the same place here. Each value differs from the member's default, so a
    // member lost on the way shows up.
    const Sample full{QStringLiteral("a"), QStringLiteral("n"), 2, 7, Shade::dark, Shade::light,
                      QStringList{QStringLiteral("x"), QStringLiteral("y")}, true, QStringLiteral("own"), Inner{3}};
    EXPECT_EQ(written(full),
              R"({"name":"a","note":"n","count":2,"size":7,"shade":"dark","tint":"light","tags":["x","y"],)"
              R"("flag":true,"scope":"own","inner":{"level":3}})");

    // Only name is set. The expected text thus has null for note and tint, lacks size and tags
    // altogether, and still holds flag and scope with their defaults.
    Sample sparse;
    sparse.name = QStringLiteral("b");
    EXPECT_EQ(written(sparse),
              R"({"name":"b","note":null,"count":0,"shade":"light","tint":null,"flag":false,"scope":"all",)"
              R"("inner":{"level":0}})");

    // Reading back shows that null and a missing key both return as an absent value.
    for (const Sample& sample : {full, sparse}) {
        const Result<Sample> again = read(written(sample).constData());
        ASSERT_TRUE(again.ok()) << again.error().message.toStdString();
        EXPECT_EQ(*again, sample);
    }
}

// A missing or null defaulted key keeps the record's own default, not an empty value.
TEST(JsonRecord, MissingDefaultedKeysKeepTheRecordsDefault) {
    // The first round leaves scope out, the second sets it to null; flag is missing in both. The
    // fragment brings its own comma, because it is spliced in before "inner".
    for (const char* scope : {"", R"("scope":null,)"}) {
        const QByteArray text = QByteArray(R"({"name":"a","count":1,"shade":"dark",)") + scope + R"("inner":{"level":1}})";
        SCOPED_TRACE(text.constData());
        const Result<Sample> sample = read(text.constData());
        ASSERT_TRUE(sample.ok()) << sample.error().message.toStdString();
        EXPECT_EQ(sample->scope, QStringLiteral("all"));
        EXPECT_FALSE(sample->flag);
    }
}

// What each rule accepts, and the error of the first broken key in table order, worded as
// JsonFields words it (a nested record's error as that record worded it).
TEST(JsonRecord, ReadsEachRuleAndReportsTheFirstBrokenKey) {
    // The broken records pin down the order of checks. In the one that starts with "inner", four
    // keys are wrong and name comes last in the text, yet it is reported, being the first row.
    // Where inner lacks its level and flag is "yes", flag is reported, as its row precedes inner.
    // The count 4294967296 is 2^32, whose lower 32 bits are all zero, so a plain cut would read it
    // as 0.
    const struct {
        const char* json;
        const char* error;  // empty: the record reads
    } cases[] = {
        {R"({"name":"a","count":1,"shade":"dark","inner":{"level":1}})", ""},
        {R"({"name":"a","note":null,"count":1,"size":null,"shade":"dark","tint":null,"tags":null,"flag":null,)"
         R"("inner":{"level":1}})",
         ""},
        {R"({"count":1,"shade":"dark","inner":{"level":1}})", R"(Sample: "name" is missing)"},
        {R"({"name":null,"count":1,"shade":"dark","inner":{"level":1}})", R"(Sample: "name" is missing)"},
        {R"({"name":1,"count":1,"shade":"dark","inner":{"level":1}})", R"(Sample: "name" must be a text)"},
        {R"({"name":"a","note":1,"count":1,"shade":"dark","inner":{"level":1}})",
         R"(Sample: "note" must be a text or null)"},
        {R"({"name":"a","count":4294967296,"shade":"dark","inner":{"level":1}})",
         R"(Sample: "count" must be a 32-bit integer)"},
        {R"({"name":"a","count":1,"size":"7","shade":"dark","inner":{"level":1}})",
         R"(Sample: "size" must be an integer or null)"},
        {R"({"name":"a","count":1,"shade":"dim","inner":{"level":1}})", R"(Sample: "shade" names no known value: "dim")"},
        {R"({"name":"a","count":1,"shade":"dark","tint":"dim","inner":{"level":1}})",
         R"(Sample: "tint" names no known value: "dim")"},
        {R"({"name":"a","count":1,"shade":"dark","tags":["x",2],"inner":{"level":1}})",
         R"(Sample: "tags" must hold texts only)"},
        {R"({"name":"a","count":1,"shade":"dark","flag":"yes","inner":{"level":1}})",
         R"(Sample: "flag" must be a boolean or null)"},
        {R"({"name":"a","count":1,"shade":"dark","inner":[]})", R"(Sample: "inner" must be an object)"},
        {R"({"name":"a","count":1,"shade":"dark","inner":{}})", R"(Inner: "level" is missing)"},
        {R"({"inner":{},"shade":"dim","count":"1","name":1})", R"(Sample: "name" must be a text)"},
        {R"({"name":"a","count":1,"shade":"dark","inner":{},"flag":"yes"})",
         R"(Sample: "flag" must be a boolean or null)"},
        {R"([])", "Sample: not a JSON object"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        const Result<Sample> sample = read(c.json);
        // An empty message marks a record that must read; its first character is then the
        // terminator.
        if (*c.error == '\0') {
            EXPECT_TRUE(sample.ok()) << sample.error().message.toStdString();
        } else {
            ASSERT_FALSE(sample.ok());
            EXPECT_EQ(sample.error().message, QString::fromUtf8(c.error));
        }
    }
}

}  // namespace
}  // namespace qm
