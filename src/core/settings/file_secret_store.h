#pragma once

#include "core/settings/preference_store.h"
#include "core/settings/secret_store.h"

#include <memory>

namespace qm {

// Secrets in a JSON file readable and writable by the owner only (mode 0600), for machines where
// no keyring service answers. Written whole and atomically on every change.
class FileSecretStore final : public SecretStore {
public:
    // Reads the file at `path` (a missing file holds nothing); fails when it cannot be read.
    static Result<std::unique_ptr<FileSecretStore>> open(const QString& path);

    QString name() const override;
    Result<std::optional<QString>> read(const QString& key) override;
    Status write(const QString& key, const QString& value) override;
    Status remove(const QString& key) override;

private:
    explicit FileSecretStore(PreferenceStore file) : file_(std::move(file)) {}

    PreferenceStore file_;
};

}  // namespace qm
