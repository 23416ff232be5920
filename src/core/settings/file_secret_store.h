#pragma once

#include "core/settings/preference_store.h"
#include "core/settings/secret_store.h"

#include <memory>

namespace qm {

// Secrets in a JSON file readable and writable by the owner only (mode 0600), for machines where
// no keyring service answers. Written whole and atomically on every change; answers at once.
class FileSecretStore final : public SecretStore {
public:
    // Reads the file at `path` (a missing file holds nothing); fails when it cannot be read.
    static Result<std::unique_ptr<FileSecretStore>> open(const QString& path);

    QString name() const override;
    void read(const QString& key, ReadDone done) override;
    void write(const QString& key, const QString& value, WriteDone done) override;
    void remove(const QString& key, WriteDone done) override;

private:
    explicit FileSecretStore(PreferenceStore file) : file_(std::move(file)) {}

    PreferenceStore file_;
};

}  // namespace qm
