#pragma once

#include "core/foundation/result.h"

#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>
#include <utility>
#include <vector>

namespace qm {

// Records are kept in the settings store as the compact JSON text of their `toJson`, a list key as
// one such text per element. These helpers read them back for the settings store and for the
// stores of the layers above it, so every record is read and logged alike.

// The JSON of `text`; none when it is not JSON.
std::optional<nlohmann::ordered_json> parseStoredJson(const QString& text);
// The compact JSON text of `json`.
QString storedJsonText(const nlohmann::ordered_json& json);
// Logs that the value of `key` could not be read and is treated as absent.
void logUnreadableStoredValue(const QString& key);

// The record that `text`, stored under `key`, holds: none when there is no text, and none with a
// log line when it does not decode (`Record::fromJson` refuses it).
template <typename Record>
std::optional<Record> decodeStoredRecord(const std::optional<QString>& text, const QString& key) {
    if (!text) return std::nullopt;
    const std::optional<nlohmann::ordered_json> json = parseStoredJson(*text);
    Result<Record> record = json ? Record::fromJson(*json) : Result<Record>(Error{QStringLiteral("not JSON")});
    if (!record) {
        logUnreadableStoredValue(key);
        return std::nullopt;
    }
    return std::move(record).value();
}

// The records of the list stored under `key`, in stored order; an element that does not decode is
// skipped (and logged).
template <typename Record>
std::vector<Record> decodeStoredRecords(const QStringList& texts, const QString& key) {
    std::vector<Record> records;
    for (const QString& text : texts) {
        if (std::optional<Record> record = decodeStoredRecord<Record>(text, key)) records.push_back(std::move(*record));
    }
    return records;
}

}  // namespace qm
