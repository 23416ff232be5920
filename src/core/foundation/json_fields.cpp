/*
 * Parses and writes JSON objects and reads typed fields out of them without throwing on wrong
 * input. The field accessors look keys up through `find`, which treats null like a missing key;
 * required ones add the presence and type checks of `require`. A failed accessor records the
 * problem and still answers an empty, zero or false value, so a reader can run through all its
 * fields and check for failure once.
 */
#include "core/foundation/json_fields.h"

#include "core/foundation/ordered_json_parser.h"

#include <cstdint>
#include <limits>

namespace qm {
namespace {

// A static object, because callers keep references to it beyond the call; a temporary would leave
// them dangling.
const OrderedJson& emptyObject() {
    static const OrderedJson empty = OrderedJson::object();
    return empty;
}

QString keyName(std::string_view key) { return QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size())); }

bool isText(const OrderedJson& j) { return j.is_string(); }
// A whole number that fits a signed 64-bit integer; larger ones arrive as unsigned and would turn
// negative if read as signed.
bool isInteger(const OrderedJson& j) {
    // A number stored as unsigned is compared before any signed read: 9223372036854775807 passes,
    // 9223372036854775808 does not. A number written as 3.0 is stored as floating point and is
    // refused too.
    return j.is_number_integer() &&
           (!j.is_number_unsigned() || j.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<qint64>::max()));
}
bool isBool(const OrderedJson& j) { return j.is_boolean(); }
bool isObject(const OrderedJson& j) { return j.is_object(); }

std::string_view textOf(const QByteArray& bytes) { return {bytes.constData(), static_cast<std::size_t>(bytes.size())}; }

Result<OrderedJson> bodyObject(std::optional<OrderedJson> parsed) {
    if (!parsed) return Error{QStringLiteral("the body is not valid JSON")};
    if (!parsed->is_object()) return Error{QStringLiteral("the body is not a JSON object")};
    return std::move(*parsed);
}

}  // namespace

Result<OrderedJson> parseJsonObject(const QByteArray& bytes) { return bodyObject(parseOrderedJson(textOf(bytes))); }

Result<OrderedJson> parseJsonObject(const QByteArray& bytes, const StreamedMembers& streamed) {
    return bodyObject(parseOrderedJson(textOf(bytes), streamed));
}

QByteArray jsonBytes(const OrderedJson& json) {
    QByteArray bytes;
    appendJsonBytes(bytes, json);
    return bytes;
}

void appendJsonBytes(QByteArray& out, const OrderedJson& json) {
    // -1 selects the compact form without line breaks, and false keeps non-ASCII characters as
    // UTF-8 instead of escapes. The replace handler matters because the default one throws on
    // invalid UTF-8.
    const std::string text = json.dump(-1, ' ', false, OrderedJson::error_handler_t::replace);
    out.append(text.data(), static_cast<qsizetype>(text.size()));
}

// Keeps a reference and no copy, so the JSON object must outlive this reader. For anything but an
// object it reads from the shared empty one, which lets the accessors run without a type check.
JsonFields::JsonFields(const OrderedJson& object, QString recordName)
    : object_(object.is_object() ? object : emptyObject()), recordName_(std::move(recordName)) {
    if (!object.is_object()) error_ = Error{QStringLiteral("%1: not a JSON object").arg(recordName_)};
}

void JsonFields::fail(std::string_view key, const QString& problem) {
    // Later problems are often consequences of the first, so the first message stays.
    if (error_) return;
    // One `arg` call with all three texts fills the places together, so a "%2" inside a key or
    // problem is not taken for a place marker.
    error_ = Error{QStringLiteral("%1: \"%2\" %3").arg(recordName_, keyName(key), problem)};
}

void JsonFields::failWith(const Error& error) {
    if (!error_) error_ = error;
}

const OrderedJson* JsonFields::find(std::string_view key) const {
    const auto it = object_.find(key);
    if (it == object_.end() || it->is_null()) return nullptr;
    return &*it;
}

// Missing and null give the same "is missing" failure; the type is tested only on a value that
// exists. Callers must handle nullptr, which means the failure is already recorded.
const OrderedJson* JsonFields::require(std::string_view key, const char* typeName,
                                       bool (*isType)(const OrderedJson&)) {
    const OrderedJson* value = find(key);
    if (!value) {
        fail(key, QStringLiteral("is missing"));
        return nullptr;
    }
    if (!isType(*value)) {
        fail(key, QStringLiteral("must be %1").arg(QLatin1StringView(typeName)));
        return nullptr;
    }
    return value;
}

QString JsonFields::requiredText(std::string_view key) {
    const OrderedJson* value = require(key, "a text", isText);
    return value ? fromJsonText(*value) : QString();
}

std::optional<QString> JsonFields::optionalText(std::string_view key) {
    const OrderedJson* value = find(key);
    if (!value) return std::nullopt;
    // Must precede fromJsonText, whose get_ref throws when the value is not a string.
    if (!value->is_string()) {
        fail(key, QStringLiteral("must be a text or null"));
        return std::nullopt;
    }
    return fromJsonText(*value);
}

qint64 JsonFields::requiredInt(std::string_view key) {
    const OrderedJson* value = require(key, "an integer", isInteger);
    return value ? value->get<qint64>() : 0;
}

int JsonFields::requiredInt32(std::string_view key) {
    const qint64 value = requiredInt(key);
    // 3000000000 passes requiredInt but is refused here, before the cast could change it. After a
    // failure in requiredInt the value is 0, which passes, and the first message stands.
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) {
        fail(key, QStringLiteral("must be a 32-bit integer"));
        return 0;
    }
    return static_cast<int>(value);
}

std::optional<qint64> JsonFields::optionalInt(std::string_view key) {
    const OrderedJson* value = find(key);
    if (!value) return std::nullopt;
    if (!isInteger(*value)) {
        fail(key, QStringLiteral("must be an integer or null"));
        return std::nullopt;
    }
    return value->get<qint64>();
}

bool JsonFields::requiredBool(std::string_view key) {
    const OrderedJson* value = require(key, "a boolean", isBool);
    return value ? value->get<bool>() : false;
}

std::optional<bool> JsonFields::optionalBool(std::string_view key) {
    const OrderedJson* value = find(key);
    if (!value) return std::nullopt;
    if (!value->is_boolean()) {
        fail(key, QStringLiteral("must be a boolean or null"));
        return std::nullopt;
    }
    return value->get<bool>();
}

std::optional<QStringList> JsonFields::optionalTextList(std::string_view key) {
    const OrderedJson* value = find(key);
    if (!value) return std::nullopt;
    if (!value->is_array()) {
        fail(key, QStringLiteral("must be a list of texts or null"));
        return std::nullopt;
    }
    QStringList texts;
    for (const OrderedJson& element : *value) {
        // One wrong element rejects the whole list: ["a", 1] gives nullopt and a failure. An empty
        // array is valid and gives an empty list, unlike a missing key, which gives nullopt
        // without a failure.
        if (!element.is_string()) {
            fail(key, QStringLiteral("must hold texts only"));
            return std::nullopt;
        }
        texts.append(fromJsonText(element));
    }
    return texts;
}

// The reference points into the caller's JSON or to the static empty object, so it stays valid
// only as long as that JSON does.
const OrderedJson& JsonFields::requiredObject(std::string_view key) {
    const OrderedJson* value = require(key, "an object", isObject);
    return value ? *value : emptyObject();
}

}  // namespace qm

namespace qm {

// Keys appear in the order the JSON object holds them: alias "A" and port 1 under the name Info
// give "Info(alias: A, port: 1)". Nested objects and lists are written as compact JSON.
QString describeRecord(const QString& name, const OrderedJson& json) {
    QStringList parts;
    for (const auto& [key, value] : json.items()) {
        const QString text = value.is_string() ? fromJsonText(value) : QString::fromUtf8(jsonBytes(value));
        parts.append(QStringLiteral("%1: %2").arg(QString::fromStdString(key), text));
    }
    return QStringLiteral("%1(%2)").arg(name, parts.join(QStringLiteral(", ")));
}

}  // namespace qm
