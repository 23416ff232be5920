#include "core/settings/stored_record.h"

#include "core/foundation/logger.h"

namespace qm {

std::optional<nlohmann::ordered_json> parseStoredJson(const QString& text) {
    nlohmann::ordered_json json = nlohmann::ordered_json::parse(text.toStdString(), nullptr, false);
    if (json.is_discarded()) return std::nullopt;
    return json;
}

QString storedJsonText(const nlohmann::ordered_json& json) { return QString::fromStdString(json.dump()); }

void logUnreadableStoredValue(const QString& key) {
    // The settings store's logger: the layers above read their records through it too.
    static const Logger log(QStringLiteral("PersistenceService"));
    log.warning(QStringLiteral("The stored %1 could not be read; treating it as absent").arg(key));
}

}  // namespace qm
