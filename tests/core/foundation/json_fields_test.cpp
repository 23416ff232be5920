#include "core/foundation/json_fields.h"

#include <gtest/gtest.h>

#include <limits>

namespace qm {
namespace {

// Integers as peers write them: only whole numbers a signed 64-bit integer holds are read; the
// others are a wrong type, never a wrapped-around value.
TEST(JsonFields, ReadsOnlyIntegersThatFitSigned64Bits) {
    struct Case {
        const char* number;
        std::optional<qint64> expected;  // absent: the record is malformed
    };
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

        JsonFields required(*json, QStringLiteral("Record"));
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

}  // namespace
}  // namespace qm
