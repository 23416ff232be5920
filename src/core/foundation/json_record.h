#pragma once

#include "core/foundation/json_fields.h"
#include "core/foundation/result.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <span>
#include <type_traits>

namespace qm {

// The JSON form of a record as one table: each key once, in the order it is written and read,
// with its member and what an absent value does. A record writes and reads through the same
// table, so key order and null rules cannot drift apart between the two directions.
//
//   constexpr JsonField<PanInfo> kPanInfoFields[] = {
//       requiredKey<&PanInfo::id>("id"),
//       nullableKey<&PanInfo::serverUrl>("serverUrl"),
//   };
//   OrderedJson json = writeRecord(info, kPanInfoFields);
//   Result<PanInfo> read = readRecord<PanInfo>(json, QStringLiteral("PanInfo"), kPanInfoFields);
//
// Members may be texts, integers (qint64, int), booleans, text lists, enumerations (written by
// `enumName`, read by the parse function the key names) or records with their own `toJson` and
// `fromJson`; any other field brings its own pair of functions.
template <typename Record>
struct JsonField {
    const char* key;
    void (*write)(const Record& record, const char* key, OrderedJson& object);
    // Reads into `record`; a broken rule is left in `fields`.
    void (*read)(JsonFields& fields, const char* key, Record& record);
};

// A text list as a JSON array of texts.
OrderedJson textListJson(const QStringList& texts);

namespace json_record_detail {

template <typename>
struct MemberPointer;
template <typename Record, typename Value>
struct MemberPointer<Value Record::*> {
    using RecordType = Record;
    using ValueType = Value;
};

template <auto member>
using RecordOf = typename MemberPointer<decltype(member)>::RecordType;
template <auto member>
using ValueOf = typename MemberPointer<decltype(member)>::ValueType;

template <typename T>
struct Optional {
    static constexpr bool value = false;
};
template <typename T>
struct Optional<std::optional<T>> {
    static constexpr bool value = true;
    using ValueType = T;
};

template <typename T>
OrderedJson valueJson(const T& value) {
    if constexpr (std::is_same_v<T, QString>) {
        return toJsonText(value);
    } else if constexpr (std::is_same_v<T, QStringList>) {
        return textListJson(value);
    } else if constexpr (std::is_enum_v<T>) {
        return toJsonText(enumName(value));
    } else if constexpr (requires { value.toJson(); }) {
        return value.toJson();
    } else {
        static_assert(std::is_same_v<T, bool> || std::is_same_v<T, int> || std::is_same_v<T, qint64>,
                      "a field of this type needs its own pair of functions");
        return value;
    }
}

template <typename T, auto parseName>
T readRequired(JsonFields& fields, const char* key) {
    if constexpr (std::is_same_v<T, QString>) {
        return fields.requiredText(key);
    } else if constexpr (std::is_same_v<T, qint64>) {
        return fields.requiredInt(key);
    } else if constexpr (std::is_same_v<T, int>) {
        return fields.requiredInt32(key);
    } else if constexpr (std::is_same_v<T, bool>) {
        return fields.requiredBool(key);
    } else if constexpr (requires(const OrderedJson& json) { T::fromJson(json); }) {
        const OrderedJson& object = fields.requiredObject(key);
        if (fields.failed()) return T{};
        Result<T> nested = T::fromJson(object);
        if (!nested) {
            fields.failWith(nested.error());
            return T{};
        }
        return std::move(nested).value();
    } else {
        static_assert(std::is_enum_v<T>, "a required field of this type needs its own pair of functions");
        return fields.requiredEnum(key, parseName, T{});
    }
}

template <typename T, auto parseName>
std::optional<T> readOptional(JsonFields& fields, const char* key) {
    if constexpr (std::is_same_v<T, QString>) {
        return fields.optionalText(key);
    } else if constexpr (std::is_same_v<T, qint64>) {
        return fields.optionalInt(key);
    } else if constexpr (std::is_same_v<T, bool>) {
        return fields.optionalBool(key);
    } else if constexpr (std::is_same_v<T, QStringList>) {
        return fields.optionalTextList(key);
    } else {
        static_assert(std::is_enum_v<T>, "an optional field of this type needs its own pair of functions");
        return fields.optionalEnum<T>(key, parseName);
    }
}

template <auto member>
void writeValue(const RecordOf<member>& record, const char* key, OrderedJson& object) {
    object[key] = valueJson(record.*member);
}

template <auto member>
void writeValueOrNull(const RecordOf<member>& record, const char* key, OrderedJson& object) {
    const auto& value = record.*member;
    object[key] = value ? valueJson(*value) : OrderedJson(nullptr);
}

template <auto member>
void writeValueIfPresent(const RecordOf<member>& record, const char* key, OrderedJson& object) {
    if (const auto& value = record.*member) object[key] = valueJson(*value);
}

template <auto member, auto parseName>
void readRequiredValue(JsonFields& fields, const char* key, RecordOf<member>& record) {
    record.*member = readRequired<ValueOf<member>, parseName>(fields, key);
}

template <auto member, auto parseName>
void readOptionalValue(JsonFields& fields, const char* key, RecordOf<member>& record) {
    record.*member = readOptional<typename Optional<ValueOf<member>>::ValueType, parseName>(fields, key);
}

template <auto member, auto parseName>
void readValueOrKeep(JsonFields& fields, const char* key, RecordOf<member>& record) {
    if (auto value = readOptional<ValueOf<member>, parseName>(fields, key)) record.*member = std::move(*value);
}

}  // namespace json_record_detail

// Always written; missing, null or mistyped rejects the record. `parseName` reads an enumeration.
template <auto member, auto parseName = nullptr>
constexpr JsonField<json_record_detail::RecordOf<member>> requiredKey(const char* key) {
    static_assert(!json_record_detail::Optional<json_record_detail::ValueOf<member>>::value,
                  "an optional member is nullable or omittable, not required");
    return {key, json_record_detail::writeValue<member>, json_record_detail::readRequiredValue<member, parseName>};
}

// An optional member, written as null when absent; missing or null reads as absent.
template <auto member, auto parseName = nullptr>
constexpr JsonField<json_record_detail::RecordOf<member>> nullableKey(const char* key) {
    static_assert(json_record_detail::Optional<json_record_detail::ValueOf<member>>::value,
                  "a nullable key needs an optional member");
    return {key, json_record_detail::writeValueOrNull<member>, json_record_detail::readOptionalValue<member, parseName>};
}

// An optional member, not written at all when absent; missing or null reads as absent.
template <auto member, auto parseName = nullptr>
constexpr JsonField<json_record_detail::RecordOf<member>> omittableKey(const char* key) {
    static_assert(json_record_detail::Optional<json_record_detail::ValueOf<member>>::value,
                  "an omittable key needs an optional member");
    return {key, json_record_detail::writeValueIfPresent<member>,
            json_record_detail::readOptionalValue<member, parseName>};
}

// Always written; missing or null keeps the member's default (readRecord starts from a
// default-made record), mistyped rejects the record.
template <auto member, auto parseName = nullptr>
constexpr JsonField<json_record_detail::RecordOf<member>> defaultedKey(const char* key) {
    static_assert(!json_record_detail::Optional<json_record_detail::ValueOf<member>>::value,
                  "an optional member is nullable or omittable, not defaulted");
    return {key, json_record_detail::writeValue<member>, json_record_detail::readValueOrKeep<member, parseName>};
}

// The record's keys in table order.
template <typename Record>
OrderedJson writeRecord(const Record& record, std::span<const JsonField<std::type_identity_t<Record>>> fields) {
    OrderedJson object = OrderedJson::object();
    for (const JsonField<Record>& field : fields) field.write(record, field.key, object);
    return object;
}

// Reads every key in table order into `record`; the first broken rule stays in `fields`, for a
// record that checks more after its keys.
template <typename Record>
void readFields(JsonFields& fields, Record& record, std::span<const JsonField<std::type_identity_t<Record>>> table) {
    for (const JsonField<Record>& field : table) field.read(fields, field.key, record);
}

// The record `json` holds, or the first broken rule in table order, named after `recordName`.
template <typename Record>
Result<Record> readRecord(const OrderedJson& json, const QString& recordName,
                          std::span<const JsonField<std::type_identity_t<Record>>> table) {
    JsonFields fields(json, recordName);
    Record record{};
    readFields(fields, record, table);
    if (fields.failed()) return fields.error();
    return record;
}

}  // namespace qm
