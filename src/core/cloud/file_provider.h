#pragma once

#include "core/cloud/storage_access_config.h"

#include <QString>

#include <array>

namespace qm {

// A kind of object-storage service a configuration can name.
struct FileProvider {
    QString key;  // the configuration's `type`

    bool operator==(const FileProvider&) const = default;
    // Its name in the current language.
    QString label() const;

    static const FileProvider& bitful();
    static const FileProvider& minio();
    static const FileProvider& s3();
    // The three kinds in the order they are offered.
    static const std::array<FileProvider, 3>& all();
    // The kind of a key; an unknown key is read as the standard S3 kind.
    static const FileProvider& getProvider(const QString& key);
};

// "<kind label>-<bucket>" and "<endpoint> | <access key>"; the secret key is never part of them.
QString storageConfigTitle(const StorageAccessConfig& config);
QString storageConfigSubtitle(const StorageAccessConfig& config);

}  // namespace qm
