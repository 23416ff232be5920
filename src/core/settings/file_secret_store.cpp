#include "core/settings/file_secret_store.h"

#include "core/foundation/app_paths.h"
#include "core/foundation/start_notices.h"

namespace qm {

Result<std::unique_ptr<FileSecretStore>> FileSecretStore::open(const QString& path) {
    Result<PreferenceStore> file = PreferenceStore::open(path, ownerOnlyFile());
    if (!file) return file.error();
    // The TLS identity and the sign-in were in it: this device gets a new identity and is signed out.
    if (file->startedFromDamagedFile()) postStartNotice(StartNotice::identityRenewed);
    return std::unique_ptr<FileSecretStore>(new FileSecretStore(std::move(file).value()));
}

QString FileSecretStore::name() const { return QStringLiteral("secrets.json"); }

void FileSecretStore::read(const QString& key, ReadDone done) { done(file_.getString(key)); }

void FileSecretStore::write(const QString& key, const QString& value, WriteDone done) {
    done(file_.setString(key, value));
}

void FileSecretStore::remove(const QString& key, WriteDone done) { done(file_.remove(key)); }

}  // namespace qm
