/*
 * Keeps a pointer to the translations in use and emits a signal when another set replaces them. A
 * new locale arrives through LocaleSettings::localeApplied, publish swaps the pointer, and the
 * watching callbacks then read it. Live providers sit in one shared list in the order they were
 * made, so destroying the latest makes the one before it live again.
 */
#include "core/i18n/translation_provider.h"

#include "core/i18n/locale_settings.h"

#include <QCoreApplication>
#include <QEvent>

#include <algorithm>
#include <vector>

namespace qm {
namespace {

std::vector<TranslationProvider*>& liveProviders() {
    static std::vector<TranslationProvider*> providers;
    return providers;
}

}  // namespace

TranslationProvider::TranslationProvider(LocaleSettings& settings, QObject* parent)
    : QObject(parent), settings_(settings), published_(&settings.currentTranslations()) {
    liveProviders().push_back(this);
    connect(&settings_, &LocaleSettings::localeApplied, this,
            [this](AppLocale locale) { publish(settings_.translations(locale)); });
    // The system announces a changed locale to the application object.
    if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
}

TranslationProvider::~TranslationProvider() { std::erase(liveProviders(), this); }

QMetaObject::Connection TranslationProvider::watch(const QObject* dependent,
                                                   std::function<void(const Strings&)> rebuild) const {
    // The callback reads published_ when it runs, not when it is registered, so it gets the
    // translations current at that moment.
    return connect(this, &TranslationProvider::changed, dependent,
                   [this, rebuild = std::move(rebuild)] { rebuild(*published_); });
}

TranslationProvider* TranslationProvider::live() {
    return liveProviders().empty() ? nullptr : liveProviders().back();
}

bool TranslationProvider::eventFilter(QObject* watched, QEvent* event) {
    // A filter on the application object also sees events sent to other objects, so the watched
    // check keeps one locale change from being handled for each of them.
    if (watched == QCoreApplication::instance() && event->type() == QEvent::LocaleChange) {
        settings_.applyDeviceLocales(settings_.deviceLocales());
    }
    return QObject::eventFilter(watched, event);
}

void TranslationProvider::publish(const Strings& translations) {
    // Sets are compared by address, so applying the same one again rebuilds nothing. The pointer
    // changes before the signal because the callbacks read it.
    if (&translations == published_) return;
    published_ = &translations;
    emit changed();
}

Result<const Strings*> Translations::of(const QObject* dependent, std::function<void(const Strings&)> rebuild) {
    TranslationProvider* provider = TranslationProvider::live();
    if (!provider) return Error{QStringLiteral("Please wrap your app with \"TranslationProvider\".")};
    // This only registers for later changes; the caller builds its first texts from the returned
    // pointer. Calling again with the same dependent adds a second callback.
    provider->watch(dependent, std::move(rebuild));
    return &provider->translations();
}

}  // namespace qm
