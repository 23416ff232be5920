#pragma once

#include "core/backend/kvo_api.h"
#include "core/cloud/file_provider.h"
#include "core/cloud/storage_access_config.h"
#include "core/foundation/future.h"

#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QToolButton;
class QVBoxLayout;

namespace qm {

class ToggleSwitch;
class UserConfigProvider;

// What the storage screens reach outside themselves; every member must be set.
struct StorageAccessServices {
    std::function<Future<RespOf<std::vector<StorageAccessConfig>>>()> list;
    std::function<Future<RespOf<std::optional<StorageAccessConfig>>>()> current;  // none when none is chosen
    std::function<Future<Resp>(qint64 id)> setCurrent;
    std::function<Future<Resp>(const StorageAccessConfig&)> create;
    // A configuration without `secretKey` keeps the stored one.
    std::function<Future<Resp>(const StorageAccessConfig&)> update;
    std::function<Future<Resp>(qint64 id)> remove;
    UserConfigProvider* config = nullptr;
    std::function<void(const QString& text)> toast;
    // Shows a page above the current one (which owns it from then on), and closes the top page.
    std::function<void(QWidget* page, const QString& title)> push;
    std::function<void()> pop;
    std::function<void(const QUrl&)> openUrl;
    QUrl usagePage;  // the product's usage page; none hides the documentation button
};

// The user's storage configurations: one row each with the current one chosen; a tap makes a
// configuration current at the backend, the pencil edits it, the plus adds one.
class StorageAccessManagerPage : public QWidget {
    Q_OBJECT
public:
    StorageAccessManagerPage(StorageAccessServices services, std::function<void()> onChange, QWidget* parent = nullptr);

    // Fetches the list, then the current configuration; failures keep what is shown.
    void fetch();
    void switchTo(const StorageAccessConfig& config);
    void openEditor(const std::optional<StorageAccessConfig>& config);

    const std::vector<StorageAccessConfig>& configs() const { return configs_; }
    std::optional<qint64> currentId() const;
    std::vector<QRadioButton*> radios() const { return radios_; }
    QToolButton* addButton() const { return add_; }
    QWidget* emptyActions() const { return emptyActions_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuildRows();

    StorageAccessServices services_;
    std::function<void()> onChange_;
    std::vector<StorageAccessConfig> configs_;
    std::optional<StorageAccessConfig> current_;
    bool fetchedOnce_ = false;
    QToolButton* add_;
    QWidget* emptyActions_;
    QVBoxLayout* rows_;
    std::vector<QRadioButton*> radios_;
};

// Creates, edits or deletes one storage configuration. Nothing is checked before sending: the
// backend's answer decides and its message is shown. The secret key is hidden while typed and sent
// on an edit only when its text was changed, so an untouched edit never wipes it.
class StorageAccessSettingsPage : public QWidget {
    Q_OBJECT
public:
    static constexpr auto kBitfulEndpoint = "https://s3.bitiful.net";
    static constexpr auto kBitfulRegion = "cn-east-1";

    StorageAccessSettingsPage(StorageAccessServices services, std::optional<StorageAccessConfig> config,
                              std::function<void()> onSaved, QWidget* parent = nullptr);

    QString title() const;
    void chooseProvider(const FileProvider& provider);
    void save();
    void remove();
    // What a save sends now.
    StorageAccessConfig formConfig() const;

    const FileProvider& provider() const { return *provider_; }
    QLineEdit* accessKeyField() const { return accessKey_; }
    QLineEdit* serverField() const { return server_; }
    QLineEdit* regionField() const { return region_; }
    QLineEdit* secretKeyField() const { return secretKey_; }
    QLineEdit* bucketField() const { return bucket_; }
    ToggleSwitch* pathStyleSwitch() const { return pathStyle_; }
    QComboBox* providerBox() const { return providerBox_; }
    QToolButton* saveButton() const { return save_; }
    QToolButton* deleteButton() const { return delete_; }  // null for a new configuration

private:
    StorageAccessServices services_;
    std::optional<StorageAccessConfig> config_;
    std::function<void()> onSaved_;
    const FileProvider* provider_ = &FileProvider::bitful();
    QString initialSecret_;
    QComboBox* providerBox_;
    QLineEdit* server_;
    QLineEdit* region_;
    QLineEdit* accessKey_;
    QLineEdit* secretKey_;
    QLineEdit* bucket_;
    ToggleSwitch* pathStyle_;
    QToolButton* save_;
    QToolButton* delete_ = nullptr;
};

}  // namespace qm
