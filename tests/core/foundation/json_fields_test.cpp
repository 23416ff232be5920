/*
 * Checks how JsonFields reads integers at the edges of 64 and 32 bits. Each case splices a literal
 * into a small object, parses it, reads the one field, and compares either the value or the exact
 * error message. Failures are kept in the reader and asked for with failed() and error(), not
 * returned by the read itself.
 */
#include "core/foundation/json_fields.h"

#include <gtest/gtest.h>

#include <limits>

namespace qm {
namespace {

// Integers as peers write them: only whole numbers a signed 64-bit integer holds are read; the
// others are a wrong type, never a wrapped-around value.
TEST(JsonFields, ReadsOnlyIntegersThatFitSigned64Bits) {
    struct Case {
        // Literal JSON, inserted without quotes: "\"12\"" therefore arrives as a text, and 1e3 as
        // a floating-point number although its value is whole.
        const char* number;
        std::optional<qint64> expected;  // absent: the record is malformed
    };
    // The accepted limits are 2^63 - 1 and -2^63, each followed by a case just beyond it.
    // 18446744073709551615 is 2^64 - 1, which would turn into -1 if it were simply cast to a
    // signed integer.
    const Case cases[] = {
        {"0", 0},
        {"-1", -1},
        {"9223372036854775807", std::numeric_limits<qint64>::max()},
        {"-9223372036854775808", std::numeric_limits<qint64>::min()},
        {"9223372036854775808", std::nullopt},
        {"18446744073709551615", std::nullopt},
        {"-9223372036854775809", std::nullopt},  // parsed as a floating-point number
        {"1.5", std::nullopt},
        {"1e3", std::nullopt},
        {"\"12\"", std::nullopt},
        {"true", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        const QByteArray text = QByteArray(R"({"size":)") + c.number + "}";
        const Result<OrderedJson> json = parseJsonObject(text);
        ASSERT_TRUE(json.ok());

        // Two readers over the same object, so the error of one read cannot hide or stand in for
        // that of the other.
        JsonFields required(*json, QStringLiteral("Record"));
        // A failed read returns a number too, so size means something only after failed() has said
        // no.
        const qint64 size = required.requiredInt("size");
        JsonFields optional(*json, QStringLiteral("Record"));
        const std::optional<qint64> maybeSize = optional.optionalInt("size");
        if (c.expected) {
            EXPECT_FALSE(required.failed());
            EXPECT_EQ(size, *c.expected);
            EXPECT_FALSE(optional.failed());
            EXPECT_EQ(maybeSize, c.expected);
        } else {
            ASSERT_TRUE(required.failed());
            EXPECT_EQ(required.error().message, QStringLiteral("Record: \"size\" must be an integer"));
            ASSERT_TRUE(optional.failed());
            EXPECT_EQ(optional.error().message, QStringLiteral("Record: \"size\" must be an integer or null"));
        }
    }
}

// Fields held as `int` (message types, statuses) take only what an `int` holds.
TEST(JsonFields, ReadsIntFieldsOnlyWithinTheirRange) {
    // 4294967298 is 2^32 + 2 and would become the plausible value 2 if its upper bits were cut
    // off. The last case does not fit 64 bits either, and so gets the general integer message
    // instead of the 32-bit one.
    const struct {
        const char* number;
        std::optional<int> expected;  // absent: the record is malformed
        // The end of the message, after the record and field names; unused where a value is
        // expected.
        const char* problem;
    } cases[] = {
        {"2147483647", std::numeric_limits<int>::max(), ""},
        {"-2147483648", std::numeric_limits<int>::min(), ""},
        {"2147483648", std::nullopt, "must be a 32-bit integer"},
        {"4294967298", std::nullopt, "must be a 32-bit integer"},
        {"-2147483649", std::nullopt, "must be a 32-bit integer"},
        {"9223372036854775808", std::nullopt, "must be an integer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        const Result<OrderedJson> json = parseJsonObject(QByteArray(R"({"type":)") + c.number + "}");
        ASSERT_TRUE(json.ok());
        JsonFields fields(*json, QStringLiteral("Record"));
        const int type = fields.requiredInt32("type");
        if (c.expected) {
            EXPECT_FALSE(fields.failed());
            EXPECT_EQ(type, *c.expected);
        } else {
            ASSERT_TRUE(fields.failed());
            EXPECT_EQ(fields.error().message, QStringLiteral("Record: \"type\" ") + QString::fromLatin1(c.problem));
        }
    }
}

}  // namespace
}  // namespace qm
