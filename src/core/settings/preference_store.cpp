/*
 * Keeps one JSON object in memory and mirrors it to a file. `open` fills the object from the file,
 * the getters look a key up through `find` and check its JSON type, and the setters go through
 * `put`, which changes the object and then has `write` rewrite the whole file.
 * `setStringListUnwritten` skips that last step and raises `unwritten_` instead, which `flush`
 * checks and the next successful write of any kind lowers.
 */
#include "core/settings/preference_store.h"

#include "core/foundation/damaged_file.h"
#include "core/foundation/logger.h"
#include "core/settings/json_file.h"

#include <QFile>

namespace qm {
namespace {

const Logger preferenceStoreLog(QStringLiteral("PersistenceService"));

std::string keyOf(const QString& key) { return key.toStdString(); }

// The file's values, or none when its content is damaged. The damaged file is kept beside it:
// it may still hold the device id, the show token and the user's choices.
std::optional<nlohmann::json> parseOrSetAside(const QString& path, const QByteArray& bytes) {
    // The last argument turns exceptions off: broken text gives a discarded value, for which
    // `is_object` is false. So an empty file, half an object and valid JSON of another shape such
    // as `[1]` all take the path below.
    nlohmann::json values = nlohmann::json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    if (values.is_object()) return values;
    // This has to come before the store is used: it starts empty, and its first write replaces
    // whatever lies at `path`.
    const Result<QString> kept = setAsideDamagedFile(path);
    if (kept) {
        preferenceStoreLog.severe(QStringLiteral("The preference store could not be opened: its corrupted settings file %1 was kept as "
                                  "%2, and every setting starts from its default")
                       .arg(path, *kept));
    } else {
        preferenceStoreLog.severe(QStringLiteral("The preference store could not be opened: its corrupted settings file %1 could not "
                                  "be kept, and every setting starts from its default")
                       .arg(path),
                   kept.error().message);
    }
    return std::nullopt;
}

}  // namespace

Result<PreferenceStore> PreferenceStore::open(const QString& path,
                                              std::optional<QFileDevice::Permissions> permissions) {
    Result<std::optional<QByteArray>> bytes = readWholeFile(path);
    if (!bytes) {
        return Error{QStringLiteral("The preference store could not be initialized: ") + bytes.error().message};
    }
    // Here the read succeeded but found no file. Nothing is created yet, the first change does
    // that, and `startedFromDamagedFile_` stays false, which tells a first start from lost
    // settings.
    if (!bytes.value()) return PreferenceStore(path, permissions, nlohmann::json::object());
    // A copy left with wider permissions (by hand or an older version) is narrowed at once.
    if (permissions && QFile::exists(path) && QFile::permissions(path) != *permissions) {
        QFile::setPermissions(path, *permissions);
    }
    std::optional<nlohmann::json> values = parseOrSetAside(path, **bytes);
    PreferenceStore store(path, permissions, values ? std::move(*values) : nlohmann::json::object());
    // Moving the JSON out leaves the optional itself engaged, so `!values` still says whether the
    // parsing failed.
    store.startedFromDamagedFile_ = !values;
    return store;
}

// The pointer leads into `values_`, so it must not be kept across a change of the store.
const nlohmann::json* PreferenceStore::find(const QString& key) const {
    const auto it = values_.find(keyOf(key));
    return it == values_.end() ? nullptr : &*it;
}

bool PreferenceStore::contains(const QString& key) const { return find(key) != nullptr; }

std::optional<qint64> PreferenceStore::getInt(const QString& key) const {
    const nlohmann::json* value = find(key);
    // A number written with a fraction, even 5.0, is not an integer to the JSON library and reads
    // as absent.
    if (!value || !value->is_number_integer()) return std::nullopt;
    return value->get<qint64>();
}

std::optional<bool> PreferenceStore::getBool(const QString& key) const {
    const nlohmann::json* value = find(key);
    if (!value || !value->is_boolean()) return std::nullopt;
    return value->get<bool>();
}

std::optional<double> PreferenceStore::getDouble(const QString& key) const {
    const nlohmann::json* value = find(key);
    // Unlike `getInt`, this takes both kinds of number: a stored 800 reads as 800.0.
    if (!value || !value->is_number()) return std::nullopt;
    return value->get<double>();
}

std::optional<QString> PreferenceStore::getString(const QString& key) const {
    const nlohmann::json* value = find(key);
    if (!value || !value->is_string()) return std::nullopt;
    return QString::fromStdString(value->get_ref<const std::string&>());
}

std::optional<QStringList> PreferenceStore::getStringList(const QString& key) const {
    const nlohmann::json* value = find(key);
    if (!value || !value->is_array()) return std::nullopt;
    QStringList list;
    for (const nlohmann::json& element : *value) {
        // One foreign element makes the whole list absent: `["a", 1]` gives none, not a list of
        // just "a".
        if (!element.is_string()) return std::nullopt;
        list << QString::fromStdString(element.get_ref<const std::string&>());
    }
    return list;
}

Status PreferenceStore::setInt(const QString& key, qint64 value) { return put(key, value); }
Status PreferenceStore::setBool(const QString& key, bool value) { return put(key, value); }
Status PreferenceStore::setDouble(const QString& key, double value) { return put(key, value); }
Status PreferenceStore::setString(const QString& key, const QString& value) { return put(key, value.toStdString()); }

namespace {

nlohmann::json jsonList(const QStringList& value) {
    // Starting from an explicit array keeps an empty list as `[]`. A default JSON value would stay
    // null and read back as absent.
    nlohmann::json list = nlohmann::json::array();
    for (const QString& element : value) list.push_back(element.toStdString());
    return list;
}

}  // namespace

Status PreferenceStore::setStringList(const QString& key, const QStringList& value) { return put(key, jsonList(value)); }

void PreferenceStore::setStringListUnwritten(const QString& key, const QStringList& value) {
    values_[keyOf(key)] = jsonList(value);
    unwritten_ = true;
}

Status PreferenceStore::flush() { return unwritten_ ? write() : Status{}; }

Status PreferenceStore::remove(const QString& key) {
    // An absent key costs no write, so changes that are only in memory go on waiting for the next
    // one.
    if (values_.erase(keyOf(key)) == 0) return {};
    return write();
}

Status PreferenceStore::put(const QString& key, nlohmann::json value) {
    values_[keyOf(key)] = std::move(value);
    return write();
}

Status PreferenceStore::write() {
    Status written = writeJsonFile(path_, values_, permissions_);
    // Lowered only on success, so after a failed `flush` the next one tries again. Any setter's
    // write may lower it too, since the file always gets all of `values_`.
    if (written) unwritten_ = false;
    return written;
}

}  // namespace qm
