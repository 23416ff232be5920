#pragma once

#include "core/foundation/result.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>
#include <string_view>
#include <type_traits>

namespace qm {

using OrderedJson = nlohmann::ordered_json;

// Parses `bytes` as a JSON object without throwing; anything else is an error value.
Result<OrderedJson> parseJsonObject(const QByteArray& bytes);

// The compact UTF-8 text of a JSON value (never throws on invalid UTF-8: it is replaced).
QByteArray jsonBytes(const OrderedJson& json);
// The same text appended to `out`, for a document written piece by piece.
void appendJsonBytes(QByteArray& out, const OrderedJson& json);

inline std::string toJsonText(const QString& text) { return text.toStdString(); }
// An optional value as JSON: the value (a text as UTF-8), or null when absent.
template <typename T>
OrderedJson nullableJson(const std::optional<T>& value) {
    if (!value) return nullptr;
    if constexpr (std::is_same_v<T, QString>) {
        return toJsonText(*value);
    } else {
        return *value;
    }
}
inline QString fromJsonText(const OrderedJson& json) { return QString::fromStdString(json.get_ref<const std::string&>()); }

// Reads the keys of one record out of a JSON object. Every accessor answers a value in any case;
// the first broken rule (missing, null where not allowed, wrong type) is kept and reported by
// `error()`, so a reader takes all its fields and checks `failed()` once at the end.
//
//   JsonFields f(json, "InfoDto");
//   InfoDto dto{f.requiredText("alias"), f.optionalText("version"), ...};
//   if (f.failed()) return f.error();
class JsonFields {
public:
    JsonFields(const OrderedJson& object, QString recordName);

    bool failed() const { return error_.has_value(); }
    Error error() const { return *error_; }
    const QString& recordName() const { return recordName_; }

    QString requiredText(std::string_view key);
    std::optional<QString> optionalText(std::string_view key);
    qint64 requiredInt(std::string_view key);
    // For fields held as `int`: a number outside its range is a failure, never a cut-down value.
    int requiredInt32(std::string_view key);
    std::optional<qint64> optionalInt(std::string_view key);
    bool requiredBool(std::string_view key);
    std::optional<bool> optionalBool(std::string_view key);
    std::optional<QStringList> optionalTextList(std::string_view key);
    // The nested object under `key`, or an empty object after recording the failure.
    const OrderedJson& requiredObject(std::string_view key);
    // Any value under `key`, or nullptr when missing or null; never a failure.
    const OrderedJson* optionalValue(std::string_view key) const { return find(key); }

    // A name read by `parse` (which answers nullopt for an unknown name); a missing, null or
    // unknown value is a failure.
    template <typename Enum, typename Parse>
    Enum requiredEnum(std::string_view key, Parse parse, Enum fallback) {
        const QString name = requiredText(key);
        if (failed()) return fallback;
        if (auto value = parse(name)) return *value;
        fail(key, QStringLiteral("names no known value: \"%1\"").arg(name));
        return fallback;
    }

    // Present and non-null: the value `parse` gives; an unknown name is a failure.
    template <typename Enum, typename Parse>
    std::optional<Enum> optionalEnum(std::string_view key, Parse parse) {
        const std::optional<QString> name = optionalText(key);
        if (!name) return std::nullopt;
        if (auto value = parse(*name)) return value;
        fail(key, QStringLiteral("names no known value: \"%1\"").arg(*name));
        return std::nullopt;
    }

    // Records a failure of the caller's own check on `key`.
    void fail(std::string_view key, const QString& problem);
    // Records the failure of a nested record as that record worded it.
    void failWith(const Error& error);

private:
    // The value under `key`, or nullptr when missing or null.
    const OrderedJson* find(std::string_view key) const;
    const OrderedJson* require(std::string_view key, const char* typeName, bool (*isType)(const OrderedJson&));

    const OrderedJson& object_;
    QString recordName_;
    std::optional<Error> error_;
};

}  // namespace qm

namespace qm {

// The text form of a record for log lines: "Name(key: value, key: value)" over the keys of its
// JSON form, texts unquoted, absent values as null.
QString describeRecord(const QString& name, const OrderedJson& json);

}  // namespace qm
