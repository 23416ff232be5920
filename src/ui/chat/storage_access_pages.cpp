/*
 * Two screens manage storage configurations through the callbacks in `StorageAccessServices`. The
 * manager page fetches the list and the current choice, keeps both as members and redraws its rows
 * from them after each answer. Its plus and pencil push the settings page, which builds a
 * configuration from its fields, sends it, and on success closes itself and calls back so that the
 * manager fetches again. The manager's choice changes only when the backend accepts it, and the
 * local user configuration is updated at that point.
 */
#include "ui/chat/storage_access_pages.h"

#include "core/account/user_config_provider.h"
#include "core/i18n/text_direction.h"
#include "core/i18n/translations.h"
#include "ui/chat/chat_setting_page.h"
#include "ui/views/icons.h"
#include "ui/views/responsive.h"
#include "ui/views/text_style.h"
#include "ui/views/theme_colors.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace qm {
namespace {

// The button has no text, so `name` serves both as the tooltip and as what a screen reader says.
// Strong focus lets it be reached by Tab as well as by a click.
QToolButton* iconButton(IconKind icon, const QColor& color, const QString& name, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setIcon(makeIcon(icon, color));
    button->setIconSize({22, 22});
    button->setAutoRaise(true);
    button->setToolTip(name);
    button->setAccessibleName(name);
    button->setFocusPolicy(Qt::StrongFocus);
    return button;
}

}  // namespace

// Builds the empty-state buttons and the row area once; `rebuildRows` later shows or hides the
// former and refills the latter. No request is sent here, as the first fetch waits until the page
// is shown.
StorageAccessManagerPage::StorageAccessManagerPage(StorageAccessServices services, std::function<void()> onChange,
                                                   QWidget* parent)
    : QWidget(parent), services_(std::move(services)), onChange_(std::move(onChange)) {
    const Strings& strings = t();
    setObjectName(QStringLiteral("StorageAccessManagerPage"));
    setAccessibleName(strings.general.storageAccessManagement());
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(16, 4, 8, 4);
    auto* title = new QLabel(strings.general.storageAccessManagement(), this);
    setTextStyle(title, 16, QFont::DemiBold);
    bar->addWidget(title, 1);
    add_ = iconButton(IconKind::plus, themeColors(this).onBackground, strings.general.addNewConfig(), this);
    connect(add_, &QToolButton::clicked, this, [this] { openEditor(std::nullopt); });
    bar->addWidget(add_);
    column->addLayout(bar);

    auto* list = new ResponsiveListView(600, QMargins(12, 8, 12, 8), QMargins(24, 12, 24, 12), this);
    list->setListName(strings.general.storageAccessManagement());
    emptyActions_ = new QWidget;
    auto* actions = new QVBoxLayout(emptyActions_);
    auto* addNew = new QPushButton(strings.general.addNewConfig());
    addNew->setDefault(true);
    connect(addNew, &QPushButton::clicked, this, [this] { openEditor(std::nullopt); });
    // The documentation is the deployment's web site's; without a site there is none to open.
    auto* docs = new QPushButton(strings.general.viewConfigDoc() + QStringLiteral(" (") +
                                 isolateValue(services_.usagePage.adjusted(QUrl::RemovePath).toString()) + u')');
    docs->setObjectName(QStringLiteral("viewConfigDoc"));
    docs->setAccessibleName(docs->text());
    docs->setVisible(!services_.usagePage.isEmpty());
    connect(docs, &QPushButton::clicked, this, [this] {
        if (services_.openUrl) services_.openUrl(services_.usagePage);
    });
    actions->addWidget(addNew);
    actions->addWidget(docs);
    list->addWidget(emptyActions_);
    auto* rowsHost = new QWidget;
    rows_ = new QVBoxLayout(rowsHost);
    rows_->setContentsMargins(0, 0, 0, 0);
    list->addWidget(rowsHost);
    column->addWidget(list, 1);

    // Coming back to the application (from the browser with the documentation) fetches again.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        // A page that is not visible when the application becomes active skips this fetch.
        if (state == Qt::ApplicationActive && isVisible()) fetch();
    });
    // `configs_` is still empty here, so this first call shows the empty-state buttons until a
    // list arrives.
    rebuildRows();
}

void StorageAccessManagerPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A show event comes each time the page is shown again, for example after being hidden, but
    // only the first one fetches. Later refreshes come from the application becoming active and
    // from a saved or deleted configuration.
    if (fetchedOnce_) return;
    fetchedOnce_ = true;
    fetch();
}

std::optional<qint64> StorageAccessManagerPage::currentId() const {
    return current_ ? std::optional<qint64>(current_->id) : std::nullopt;
}

// The two requests run one after the other, and the rows are rebuilt after each answer, so the
// list appears before the current choice is known. The second request is sent even when the first
// was refused, and then works with the old `configs_`.
void StorageAccessManagerPage::fetch() {
    const QPointer<StorageAccessManagerPage> alive(this);
    services_.list().then(this, [this](const RespOf<std::vector<StorageAccessConfig>>& answer) {
        if (answer.resp.isSuccess() && answer.value) configs_ = *answer.value;
        rebuildRows();
        services_.current().then(this, [this](const RespOf<std::optional<StorageAccessConfig>>& current) {
            // A successful answer that holds no configuration clears `current_`, so no row stays
            // chosen; a refused one leaves it alone.
            if (current.resp.isSuccess() && current.value) current_ = *current.value;
            rebuildRows();
        });
    });
}

void StorageAccessManagerPage::rebuildRows() {
    // The pointers are dropped first because the loop below deletes the radio buttons they point
    // to.
    radios_.clear();
    // `takeAt` hands over the layout item but does not delete its widget, so both are deleted
    // here. It gives null once the layout is empty, which ends the loop.
    while (QLayoutItem* item = rows_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    emptyActions_->setVisible(configs_.empty());
    // With no current configuration, -1 stands in as an id that should match no row.
    const qint64 chosen = current_ ? current_->id : -1;
    for (const StorageAccessConfig& config : configs_) {
        auto* row = new QWidget;
        auto* line = new QHBoxLayout(row);
        auto* radio = new QRadioButton;
        // Each radio button sits in its own row widget, so Qt's automatic exclusion between
        // siblings does not link them. At most one is checked because each is compared with
        // `chosen` here. Setting the state from code does not emit `clicked`, so a rebuild sends
        // no switch request.
        radio->setChecked(config.id == chosen);
        radio->setAccessibleName(storageConfigTitle(config));
        connect(radio, &QRadioButton::clicked, this, [this, config] { switchTo(config); });
        line->addWidget(radio);
        auto* texts = new QVBoxLayout;
        auto* title = makeLeadingLabel(storageConfigTitle(config), nullptr);
        // The title comes from the user's configuration. Plain text shows any markup characters in
        // it as typed, where a label's default would try to interpret them.
        title->setTextFormat(Qt::PlainText);
        setTextStyle(title, 15, QFont::Medium);
        auto* subtitle = makeLeadingLabel(storageConfigSubtitle(config), nullptr);
        subtitle->setTextFormat(Qt::PlainText);
        subtitle->setWordWrap(true);
        setTextStyle(subtitle, 12, QFont::Normal, themeColors(this).muted);
        texts->addWidget(title);
        texts->addWidget(subtitle);
        line->addLayout(texts, 1);
        auto* edit = iconButton(IconKind::edit, themeColors(this).onBackground, t().general.edit(), row);
        // The configuration is captured by value, because a later fetch replaces `configs_` and a
        // reference into it would dangle.
        connect(edit, &QToolButton::clicked, this, [this, config] { openEditor(config); });
        line->addWidget(edit);
        rows_->addWidget(row);
        radios_.push_back(radio);
    }
}

// A click has already checked the new radio button, so the rows are first redrawn from the
// unchanged `current_`. If the backend refuses, its message is shown and the old choice stays. If
// it accepts, the id goes to the user configuration and `current_` is updated before the rows are
// redrawn and `onChange_` is told.
void StorageAccessManagerPage::switchTo(const StorageAccessConfig& config) {
    rebuildRows();  // the choice shows only once the backend took it
    services_.setCurrent(config.id).then(this, [this, config](const Resp& answer) {
        if (!answer.isSuccess()) {
            services_.toast(t().general.switchSettingFailed() + isolateValue(answer.msg));
            return;
        }
        services_.toast(t().general.switchSettingSuccess());
        services_.config->setAccessConfig(config.id);
        current_ = config;
        rebuildRows();
        if (onChange_) onChange_();
    });
}

// No configuration opens an empty form for a new one. The editor may outlive this page, so its
// callback holds a guarded pointer that turns null when the page is destroyed, and then does
// nothing.
void StorageAccessManagerPage::openEditor(const std::optional<StorageAccessConfig>& config) {
    const QPointer<StorageAccessManagerPage> alive(this);
    auto* page = new StorageAccessSettingsPage(services_, config, [alive] {
        if (alive) alive->fetch();
    });
    services_.push(page, page->title());
}

// Whether `config_` is set decides between editing and creating throughout this page: the title,
// the delete button, the id sent and the request used by `save`.
StorageAccessSettingsPage::StorageAccessSettingsPage(StorageAccessServices services,
                                                     std::optional<StorageAccessConfig> config,
                                                     std::function<void()> onSaved, QWidget* parent)
    : QWidget(parent), services_(std::move(services)), config_(std::move(config)), onSaved_(std::move(onSaved)) {
    const Strings& strings = t();
    setObjectName(QStringLiteral("StorageAccessSettingsPage"));
    setAccessibleName(title());
    auto* column = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    bar->addStretch(1);
    if (config_) {
        delete_ = iconButton(IconKind::trash, themeColors(this).error, strings.general.delete_(), this);
        connect(delete_, &QToolButton::clicked, this, &StorageAccessSettingsPage::remove);
        bar->addWidget(delete_);
    }
    save_ = iconButton(IconKind::check, themeColors(this).primary, strings.general.save(), this);
    connect(save_, &QToolButton::clicked, this, &StorageAccessSettingsPage::save);
    bar->addWidget(save_);
    column->addLayout(bar);

    auto* form = new QFormLayout;
    form->setRowWrapPolicy(QFormLayout::WrapLongRows);
    providerBox_ = new QComboBox(this);
    // The label is what the user sees; the key is stored as item data, which is how the selection
    // is matched to a provider later.
    for (const FileProvider& kind : FileProvider::all()) providerBox_->addItem(kind.label(), kind.key);
    providerBox_->setAccessibleName(strings.general.serviceProvider());
    const auto field = [this](const QString& hint, const QString& name) {
        auto* edit = new QLineEdit(this);
        edit->setPlaceholderText(hint);
        edit->setAccessibleName(name);
        return edit;
    };
    server_ = field(strings.general.serverAddressHint(), strings.general.serverAddress());
    region_ = field(strings.general.availabilityZoneHint(), strings.general.availabilityZone());
    accessKey_ = field(strings.general.accessKeyHint(), strings.general.accessKey());
    secretKey_ = field(strings.general.secretKeyHint(), strings.general.secretKey());
    secretKey_->setEchoMode(QLineEdit::Password);
    bucket_ = field(strings.general.bucketNameHint(), strings.general.bucketName());
    pathStyle_ = new ToggleSwitch(this);
    pathStyle_->setFixedSize(48, 28);
    pathStyle_->setAccessibleName(strings.general.enablePathStyle());
    form->addRow(strings.general.serviceProvider(), providerBox_);
    form->addRow(strings.general.serverAddress(), server_);
    form->addRow(strings.general.availabilityZone(), region_);
    form->addRow(strings.general.accessKey(), accessKey_);
    form->addRow(strings.general.secretKey(), secretKey_);
    form->addRow(strings.general.bucketName(), bucket_);
    form->addRow(strings.general.enablePathStyle(), pathStyle_);
    column->addLayout(form);
    column->addStretch(1);

    if (config_) {
        provider_ = &FileProvider::getProvider(config_->type);
        server_->setText(config_->serverUrl.value_or(QString()));
        region_->setText(config_->region.value_or(QString()));
        accessKey_->setText(config_->accessKey.value_or(QString()));
        // The loaded secret is remembered so that `formConfig` can tell an untouched field from a
        // changed one.
        initialSecret_ = config_->secretKey.value_or(QString());
        secretKey_->setText(initialSecret_);
        bucket_->setText(config_->bucketName.value_or(QString()));
        pathStyle_->setChecked(config_->pathStyle);
    } else {
        // `provider_` starts as bitful, so a new form starts with the matching endpoint and
        // region.
        server_->setText(QString::fromLatin1(kBitfulEndpoint));
        region_->setText(QString::fromLatin1(kBitfulRegion));
    }
    // The selection is set before the signal is connected. In the other order, opening a stored
    // minio configuration could run `chooseProvider` and clear the server and region just loaded.
    providerBox_->setCurrentIndex(providerBox_->findData(provider_->key));
    connect(providerBox_, &QComboBox::currentIndexChanged, this, [this](int index) {
        chooseProvider(FileProvider::getProvider(providerBox_->itemData(index).toString()));
    });
}

QString StorageAccessSettingsPage::title() const {
    return config_ ? t().storageScreens.editTitle(storageConfigTitle(*config_)) : t().general.addNewStorageConfig();
}

// Picking bitful fills in its endpoint and region only where the fields are empty, so typed values
// survive. Picking minio clears both, and other providers leave them as they are. Going from
// bitful to minio and back therefore restores the bitful defaults if nothing was typed between.
void StorageAccessSettingsPage::chooseProvider(const FileProvider& provider) {
    if (provider == FileProvider::bitful()) {
        if (server_->text().isEmpty()) server_->setText(QString::fromLatin1(kBitfulEndpoint));
        if (region_->text().isEmpty()) region_->setText(QString::fromLatin1(kBitfulRegion));
    } else if (provider == FileProvider::minio()) {
        server_->clear();
        region_->clear();
    }
    // The provider is looked up again by key, so the stored pointer does not depend on how long
    // the caller's argument lives.
    provider_ = &FileProvider::getProvider(provider.key);
    // When this method is called from code, moving the box would otherwise emit its change signal
    // and run the method a second time.
    const QSignalBlocker quiet(providerBox_);
    providerBox_->setCurrentIndex(providerBox_->findData(provider_->key));
}

StorageAccessConfig StorageAccessSettingsPage::formConfig() const {
    StorageAccessConfig config;
    // An id of 0 marks a configuration that does not exist yet.
    config.id = config_ ? config_->id : 0;
    config.type = provider_->key;
    config.accessKey = accessKey_->text();
    config.bucketName = bucket_->text();
    config.serverUrl = server_->text();
    config.region = region_->text();
    config.pathStyle = pathStyle_->isChecked();
    // A new configuration carries the field even when it is empty. On an edit, a secret that was
    // changed and then typed back to its loaded text counts as untouched, while clearing a loaded
    // secret sends an empty string.
    if (!config_ || secretKey_->text() != initialSecret_) config.secretKey = secretKey_->text();
    return config;
}

// The choice between creating and updating is made once and captured, so the request and the
// message shown for its answer agree. After a failure the screen stays open with the typed values,
// ready for another try.
void StorageAccessSettingsPage::save() {
    const bool creating = !config_;
    const StorageAccessConfig config = formConfig();
    const Future<Resp> answer = creating ? services_.create(config) : services_.update(config);
    answer.then(this, [this, creating](const Resp& resp) {
        const Strings& strings = t();
        if (!resp.isSuccess()) {
            services_.toast((creating ? strings.general.createFailed() : strings.general.saveFailed()) + isolateValue(resp.msg));
            return;
        }
        services_.toast(creating ? strings.general.createSuccess() : strings.general.saveSuccess());
        // Both callbacks are copied to locals first, because closing the screen may destroy this
        // page together with its members. Nothing after `pop` may touch `this`.
        const std::function<void()> saved = onSaved_;
        const std::function<void()> pop = services_.pop;
        if (pop) pop();  // closes this screen
        if (saved) saved();
    });
}

// No confirmation; a refused delete leaves the screen as it is without a word.
void StorageAccessSettingsPage::remove() {
    // A page for a new configuration has nothing to delete, so a call from code does nothing.
    if (!config_) return;
    services_.remove(config_->id).then(this, [this](const Resp& resp) {
        if (!resp.isSuccess()) return;
        // Local copies are needed here for the same reason as in `save`: the page may be gone once
        // `pop` returns, yet the manager still has to be told to fetch.
        const std::function<void()> saved = onSaved_;
        const std::function<void()> pop = services_.pop;
        if (pop) pop();
        if (saved) saved();
    });
}

}  // namespace qm
