/*
 * Maps the type key of a storage configuration to one of three shared provider kinds, and builds
 * the title and subtitle shown for a configuration. The titles reach the label through
 * getProvider, so an unknown type is shown under the S3 name.
 */
#include "core/cloud/file_provider.h"

#include "core/i18n/translations.h"

namespace qm {

const std::array<FileProvider, 3>& FileProvider::all() {
    // The accessors below pick their kind by index, so a change of order here must be made there
    // too.
    static const std::array<FileProvider, 3> kinds = {
        FileProvider{QStringLiteral("bitful")},
        FileProvider{QStringLiteral("minio")},
        FileProvider{QStringLiteral("s3")},
    };
    return kinds;
}

const FileProvider& FileProvider::bitful() { return all()[0]; }
const FileProvider& FileProvider::minio() { return all()[1]; }
const FileProvider& FileProvider::s3() { return all()[2]; }

QString FileProvider::label() const {
    const auto& providers = t().storageScreens.providers;
    if (key == minio().key) return providers.minio();
    if (key == bitful().key) return providers.bitful();
    return providers.s3();
}

// The comparison is exact and case-sensitive: "minio" gives the minio kind, while "MinIO" or an
// empty key falls through to s3.
const FileProvider& FileProvider::getProvider(const QString& key) {
    if (key == minio().key) return minio();
    if (key == bitful().key) return bitful();
    return s3();
}

// A missing bucket leaves the dash at the end of the title.
QString storageConfigTitle(const StorageAccessConfig& config) {
    return FileProvider::getProvider(config.type).label() + QStringLiteral("-") + config.bucketName.value_or(QString());
}

QString storageConfigSubtitle(const StorageAccessConfig& config) {
    return config.serverUrl.value_or(QString()) + QStringLiteral(" | ") + config.accessKey.value_or(QString());
}

}  // namespace qm
