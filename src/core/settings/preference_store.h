#pragma once

#include "core/foundation/result.h"

#include <QFileDevice>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>

namespace qm {

// The key-value preference store: one JSON object in a file, held in memory. Reads answer from
// memory; every change is written to the file at once, atomically (a temporary file renamed over
// the old one), so a crash leaves either the old or the new file, never half of one.
//
// Values are integers, booleans, floating-point numbers, strings and lists of strings. A key
// holding a value of another type than the one asked for reads as absent.
class PreferenceStore {
public:
    // Reads the file at `path`; a missing file is an empty store. A file that is not a JSON
    // object is moved aside (kept with the time in its name), logged as severe, and the store
    // starts empty. Fails only when the file exists but cannot be read. With `permissions`, the
    // file is always written (and kept) with them.
    static Result<PreferenceStore> open(const QString& path,
                                        std::optional<QFileDevice::Permissions> permissions = std::nullopt);

    const QString& path() const { return path_; }
    // The file was there but damaged: what it held is lost to this store.
    bool startedFromDamagedFile() const { return startedFromDamagedFile_; }

    bool contains(const QString& key) const;
    std::optional<qint64> getInt(const QString& key) const;
    std::optional<bool> getBool(const QString& key) const;
    std::optional<double> getDouble(const QString& key) const;
    std::optional<QString> getString(const QString& key) const;
    std::optional<QStringList> getStringList(const QString& key) const;

    // Each setter changes the value in memory, then writes the file; a failed write is returned
    // and the value stays in memory (the next successful write carries it).
    Status setInt(const QString& key, qint64 value);
    Status setBool(const QString& key, bool value);
    Status setDouble(const QString& key, double value);
    Status setString(const QString& key, const QString& value);
    Status setStringList(const QString& key, const QStringList& value);
    Status remove(const QString& key);

    // Changes the value in memory only: reads see it at once, and the file gets it with the next
    // write, that of `flush` or of any setter. For values that change often.
    void setStringListUnwritten(const QString& key, const QStringList& value);
    bool hasUnwritten() const { return unwritten_; }
    // Writes the file when it lacks a change made in memory.
    Status flush();

private:
    PreferenceStore(QString path, std::optional<QFileDevice::Permissions> permissions, nlohmann::json values)
        : path_(std::move(path)), permissions_(permissions), values_(std::move(values)) {}

    const nlohmann::json* find(const QString& key) const;
    Status put(const QString& key, nlohmann::json value);
    Status write();

    QString path_;
    std::optional<QFileDevice::Permissions> permissions_;
    nlohmann::json values_;
    bool unwritten_ = false;
    bool startedFromDamagedFile_ = false;
};

}  // namespace qm
