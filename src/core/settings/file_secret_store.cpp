#include "core/settings/file_secret_store.h"

#include "core/foundation/app_paths.h"

namespace qm {

Result<std::unique_ptr<FileSecretStore>> FileSecretStore::open(const QString& path) {
    Result<PreferenceStore> file = PreferenceStore::open(path, ownerOnlyFile());
    if (!file) return file.error();
    return std::unique_ptr<FileSecretStore>(new FileSecretStore(std::move(file).value()));
}

QString FileSecretStore::name() const { return QStringLiteral("secrets.json"); }

Result<std::optional<QString>> FileSecretStore::read(const QString& key) { return file_.getString(key); }

Status FileSecretStore::write(const QString& key, const QString& value) { return file_.setString(key, value); }

Status FileSecretStore::remove(const QString& key) { return file_.remove(key); }

}  // namespace qm
