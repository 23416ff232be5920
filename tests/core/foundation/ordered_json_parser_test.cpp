/*
 * Holds parseOrderedJson to the JSON library's own parser: the same output for valid texts, no
 * value for invalid ones, and the original key order in a very large object.
 */
#include "core/foundation/ordered_json_parser.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

TEST(OrderedJsonParser, ReadsWhatTheLibraryReads) {
    const char* const texts[] = {
        R"({})", R"([])", R"(null)", R"("text")", R"(12)", R"(-3)", R"(1.5e3)", R"(true)",
        R"({"b":1,"a":[1,{"z":null,"y":"\u00e9"}],"c":{"d":{}}})",
        R"({"k":1,"j":2,"k":3})",  // a repeated key keeps its first place and its last value
        R"([{"a":1},{"a":2,"a":{"x":1}}])",
    };
    for (const char* text : texts) {
        const auto ours = parseOrderedJson(text);
        ASSERT_TRUE(ours.has_value()) << text;
        // Comparing the dumped text makes key order count. The repeated key above must give
        // {"k":3,"j":2}.
        EXPECT_EQ(ours->dump(), OrderedJson::parse(text).dump()) << text;
    }
}

TEST(OrderedJsonParser, RefusesInvalidText) {
    for (const char* text : {"", "{", R"({"a":})", "[1,]", "{} x", R"({"a" 1})"})
        EXPECT_FALSE(parseOrderedJson(text).has_value()) << text;
}

TEST(OrderedJsonParser, ReadsAHugeObjectInOrder) {
    std::string text = "{";
    // Keys sorted as text would put "10" before "2", so the loop below notices lost order.
    // Searching all earlier keys for each new one would cost about 20 billion comparisons here.
    for (int i = 0; i < 200000; ++i) text += (i ? ",\"" : "\"") + std::to_string(i) + "\":" + std::to_string(i);
    text += "}";
    const auto parsed = parseOrderedJson(text);
    ASSERT_TRUE(parsed.has_value());
    ASSERT_EQ(parsed->size(), 200000u);
    int expected = 0;
    for (const auto& [key, value] : parsed->items()) {
        ASSERT_EQ(key, std::to_string(expected));
        ASSERT_EQ(value, expected++);
    }
}

}  // namespace
}  // namespace qm
