#pragma once

#include "core/settings/file_secret_store.h"
#include "core/settings/persistence_service.h"

#include <QString>

#include <memory>

namespace qm::test {

// Settings whose secrets go to a file at `path` instead of the desktop keyring.
inline PersistenceSetup fileSecretsAt(const QString& path) {
    PersistenceSetup setup;
    setup.openSecretStore = [path](const SecretStoreOpened& opened) {
        Result<std::unique_ptr<FileSecretStore>> store = FileSecretStore::open(path);
        if (!store) return opened(store.error());
        opened(std::unique_ptr<SecretStore>(std::move(store).value()));
    };
    return setup;
}

}  // namespace qm::test
