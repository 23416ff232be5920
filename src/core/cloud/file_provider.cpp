#include "core/cloud/file_provider.h"

namespace qm {

const std::array<FileProvider, 3>& FileProvider::all() {
    static const std::array<FileProvider, 3> kinds = {
        FileProvider{QStringLiteral("bitful"), QStringLiteral("缤纷云")},
        FileProvider{QStringLiteral("minio"), QStringLiteral("Minio私服")},
        FileProvider{QStringLiteral("s3"), QStringLiteral("标准s3")},
    };
    return kinds;
}

const FileProvider& FileProvider::bitful() { return all()[0]; }
const FileProvider& FileProvider::minio() { return all()[1]; }
const FileProvider& FileProvider::s3() { return all()[2]; }

const FileProvider& FileProvider::getProvider(const QString& key) {
    if (key == minio().key) return minio();
    if (key == bitful().key) return bitful();
    return s3();
}

QString storageConfigTitle(const StorageAccessConfig& config) {
    return FileProvider::getProvider(config.type).label + QStringLiteral("-") + config.bucketName.value_or(QString());
}

QString storageConfigSubtitle(const StorageAccessConfig& config) {
    return config.serverUrl.value_or(QString()) + QStringLiteral(" | ") + config.accessKey.value_or(QString());
}

}  // namespace qm
