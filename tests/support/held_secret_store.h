#pragma once

#include "core/settings/persistence_service.h"
#include "core/settings/secret_store.h"

#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace qm::test {

// Secret storage that answers only when the test lets it, as a keyring waiting for the user to
// unlock it does; its entries and its pending answers are the test's to look at. Answer only
// while the settings that use it live.
class HeldSecrets {
public:
    std::map<QString, QString> entries;
    // A refusal for every write answered from now on.
    bool refuseWrites = false;

    // Answers every pending call, in the order they were made (and those they lead to).
    void answer() {
        while (!pending_.empty()) {
            std::vector<std::function<void()>> calls = std::move(pending_);
            pending_.clear();
            for (const std::function<void()>& call : calls) call();
        }
    }
    // Calls waiting for their answer.
    std::size_t pending() const { return pending_.size(); }

    // The settings' way to this storage; the storage opens at once and answers when told.
    PersistenceSetup setup() {
        PersistenceSetup setup;
        setup.openSecretStore = [this](const SecretStoreOpened& opened) {
            opened(std::unique_ptr<SecretStore>(std::make_unique<Store>(*this)));
        };
        return setup;
    }

private:
    class Store final : public SecretStore {
    public:
        explicit Store(HeldSecrets& held) : held_(held) {}
        QString name() const override { return QStringLiteral("held keyring"); }
        void read(const QString& key, ReadDone done) override {
            held_.pending_.push_back([held = &held_, key, done] {
                const auto it = held->entries.find(key);
                done(it == held->entries.end() ? std::optional<QString>{} : std::optional<QString>{it->second});
            });
        }
        void write(const QString& key, const QString& value, WriteDone done) override {
            held_.pending_.push_back([held = &held_, key, value, done] {
                if (held->refuseWrites) return done(Error{QStringLiteral("the keyring stays locked")});
                held->entries[key] = value;
                done({});
            });
        }
        void remove(const QString& key, WriteDone done) override {
            held_.pending_.push_back([held = &held_, key, done] {
                held->entries.erase(key);
                done({});
            });
        }

    private:
        HeldSecrets& held_;
    };

    std::vector<std::function<void()>> pending_;
};

}  // namespace qm::test
