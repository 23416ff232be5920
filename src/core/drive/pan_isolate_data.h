#pragma once

#include "core/db/pan_local_entity.h"
#include "core/drive/pan_info.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace qm {

class AuthSchemeMemory;

// One upload or download as it is handed to a transfer worker, which copies it.
struct PanIsolateData {
    QString clientId;  // the drive's uuid
    QString url;
    QString user;
    QString password;  // in clear; never in the text form
    PanLocalEntity entity;  // its paths are set
    bool isUpload = true;
    bool isBasicAuth = false;  // the drive's server settled on Basic
    bool isDigestAuth = false;  // the drive's server settled on Digest
    std::optional<QDateTime> remoteModified;  // a download's time on the drive, when listed

    static PanIsolateData fromPanData(const UserPanInfo& info, const QString& password, const PanLocalEntity& entity,
                                      bool isUpload, const AuthSchemeMemory& schemes);
    // The handler key of the server and account.
    QString fileHandlerKey() const;
    // For log lines: every field but the password.
    QString toString() const;
};

// Transfers to one server with one account share a worker: the address, "#", the account.
QString getFileHandlerKey(const QString& url, const QString& user);

}  // namespace qm
