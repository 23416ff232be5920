#include "core/settings/file_secret_store.h"

#include "core/foundation/app_paths.h"

namespace qm {

Result<std::unique_ptr<FileSecretStore>> FileSecretStore::open(const QString& path) {
    Result<PreferenceStore> file = PreferenceStore::open(path, ownerOnlyFile());
    if (!file) return file.error();
    return std::unique_ptr<FileSecretStore>(new FileSecretStore(std::move(file).value()));
}

QString FileSecretStore::name() const { return QStringLiteral("secrets.json"); }

void FileSecretStore::read(const QString& key, ReadDone done) { done(file_.getString(key)); }

void FileSecretStore::write(const QString& key, const QString& value, WriteDone done) {
    done(file_.setString(key, value));
}

void FileSecretStore::remove(const QString& key, WriteDone done) { done(file_.remove(key)); }

}  // namespace qm
