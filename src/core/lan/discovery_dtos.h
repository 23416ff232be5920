#pragma once

#include "core/foundation/json_fields.h"
#include "core/foundation/result.h"
#include "core/foundation/device.h"
#include "core/foundation/wire_enums.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace qm {

// What a device says about itself: the answer of the info and register routes.
struct InfoDto {
    QString alias;
    std::optional<QString> version;
    std::optional<QString> deviceModel;
    std::optional<DeviceType> deviceType;  // an unknown name reads as desktop
    std::optional<QString> fingerprint;
    std::optional<bool> download;
    std::optional<QString> did;
    std::optional<QStringList> allIps;

    bool operator==(const InfoDto&) const = default;
    QString toString() const;
    OrderedJson toJson() const;
    static Result<InfoDto> fromJson(const OrderedJson& json);

    // The peer that answered at `ip`, `port` and `https`.
    Device toDevice(const QString& ip, qint64 port, bool https) const;
};

// The body of the register route: a device that heard an announcement makes itself known.
struct RegisterDto {
    std::optional<QString> did;
    QString alias;
    std::optional<QString> version;
    std::optional<QString> deviceModel;
    std::optional<DeviceType> deviceType;  // an unknown name reads as desktop
    QString fingerprint;
    std::optional<qint64> port;
    std::optional<ProtocolType> protocol;
    std::optional<bool> download;
    std::optional<QStringList> allIps;

    bool operator==(const RegisterDto&) const = default;
    QString toString() const;
    OrderedJson toJson() const;
    static Result<RegisterDto> fromJson(const OrderedJson& json);

    // The peer that registered from `ip`; port and scheme default to the given ones.
    Device toDevice(const QString& ip, qint64 defaultPort, bool defaultHttps) const;
};

// The sender's self-description inside an offer of files.
struct InfoRegisterDto {
    std::optional<QString> did;
    QString alias;
    std::optional<QString> version;
    std::optional<QString> deviceModel;
    std::optional<DeviceType> deviceType;  // an unknown name reads as desktop
    std::optional<QString> fingerprint;
    std::optional<qint64> port;
    std::optional<ProtocolType> protocol;
    std::optional<bool> download;

    bool operator==(const InfoRegisterDto&) const = default;
    QString toString() const;
    OrderedJson toJson() const;
    static Result<InfoRegisterDto> fromJson(const OrderedJson& json);

    // This device's own description as an offer carries it.
    static InfoRegisterDto fromDevice(const Device& self);

    // The offering peer at `ip`; port and scheme default to the given ones.
    Device toDevice(const QString& ip, qint64 defaultPort, bool defaultHttps) const;
};

}  // namespace qm
