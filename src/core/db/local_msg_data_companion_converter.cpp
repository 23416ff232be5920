/*
 * Converts a cloud message's write set to a metadata map and back, using the same ten keys both
 * ways. The small readers at the top check the stored type of a map value and do not convert it,
 * so text holding digits is no integer. toJson demands all ten slots, while fromJson fills in four
 * of them when they are unusable. The row's id takes no part in either direction.
 */
#include "core/db/local_msg_data_companion_converter.h"

#include <QDateTime>

namespace qm {
namespace {

Error missing(const QString& key) { return Error{QStringLiteral("The message metadata has no valid \"%1\"").arg(key)}; }

// An absent key yields an invalid QVariant, whose type is not QString, so missing and wrongly
// typed values end alike. An empty string is accepted.
std::optional<QString> requiredText(const QVariantMap& map, const QString& key) {
    const QVariant value = map.value(key);
    if (value.typeId() != QMetaType::QString) return std::nullopt;
    return value.toString();
}

// Takes the 32-bit and 64-bit integer types, since a map built elsewhere may hold a plain int. A
// double such as 3.0, a bool or the text "3" gives nullopt.
std::optional<qint64> requiredInteger(const QVariantMap& map, const QString& key) {
    const QVariant value = map.value(key);
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong: return value.toLongLong();
    default: return std::nullopt;
    }
}

// A null QString compares equal to "", so callers need not tell them apart.
QString optionalText(const QVariantMap& map, const QString& key) {
    const QVariant value = map.value(key);
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

}  // namespace

Result<QVariantMap> LocalMsgDataCompanionConverter::toJson(const LocalMsgDataTbCompanion& message) const {
    if (!message.msgId || !message.msgType || !message.msgData || !message.timestamp || !message.userId ||
        !message.status || !message.senderDeviceId || !message.sourceType || !message.chatSearchKey ||
        !message.receiverDeviceId) {
        return Error{QStringLiteral("Every value of the message must be present to convert it")};
    }
    // The qint64 values are stored as LongLong, one of the types requiredInteger takes, so this
    // map can be read back by fromJson.
    return QVariantMap{
        {QStringLiteral("msgId"), *message.msgId},
        {QStringLiteral("msgType"), *message.msgType},
        {QStringLiteral("msgData"), *message.msgData},
        {QStringLiteral("timestamp"), *message.timestamp},
        {QStringLiteral("userId"), *message.userId},
        {QStringLiteral("status"), *message.status},
        {QStringLiteral("senderDeviceId"), *message.senderDeviceId},
        {QStringLiteral("sourceType"), *message.sourceType},
        {QStringLiteral("chatSearchKey"), *message.chatSearchKey},
        {QStringLiteral("receiverDeviceId"), *message.receiverDeviceId},
    };
}

Result<LocalMsgDataTbCompanion> LocalMsgDataCompanionConverter::fromJson(const QVariantMap& map) const {
    // The required keys are checked one after another, and the error names the first that fails.
    const auto msgId = requiredText(map, QStringLiteral("msgId"));
    if (!msgId) return missing(QStringLiteral("msgId"));
    const auto msgType = requiredInteger(map, QStringLiteral("msgType"));
    if (!msgType) return missing(QStringLiteral("msgType"));
    const auto msgData = requiredText(map, QStringLiteral("msgData"));
    if (!msgData) return missing(QStringLiteral("msgData"));
    const QVariant timestamp = map.value(QStringLiteral("timestamp"));
    // Only the type is checked: a timestamp given as text or as a number is refused, not parsed.
    if (timestamp.typeId() != QMetaType::QDateTime) return missing(QStringLiteral("timestamp"));
    const auto userId = requiredInteger(map, QStringLiteral("userId"));
    if (!userId) return missing(QStringLiteral("userId"));
    const auto status = requiredInteger(map, QStringLiteral("status"));
    if (!status) return missing(QStringLiteral("status"));
    // The four lenient slots are set even when their keys are missing. A missing chatSearchKey is
    // therefore written as "", and the column default 'all' does not apply. The id slot stays
    // empty, so an insert gets a new key.
    return LocalMsgDataTbCompanion{
        .msgId = *msgId,
        .msgType = *msgType,
        .sourceType = requiredInteger(map, QStringLiteral("sourceType")).value_or(0),
        .msgData = *msgData,
        .senderDeviceId = optionalText(map, QStringLiteral("senderDeviceId")),
        .receiverDeviceId = optionalText(map, QStringLiteral("receiverDeviceId")),
        .chatSearchKey = optionalText(map, QStringLiteral("chatSearchKey")),
        .timestamp = timestamp.toDateTime(),
        .userId = *userId,
        .status = *status,
    };
}

}  // namespace qm
