/*
 * Keeps one Strings per locale and tracks which is current. The public ways to change the locale
 * all end in makeCurrent, which announces it.
 */
#include "core/i18n/locale_settings.h"

#include "core/foundation/app_thread.h"

namespace qm {
namespace {

// Uses the enumerator's value as an array index, so AppLocale must count up from 0 without gaps.
std::size_t slot(AppLocale locale) { return static_cast<std::size_t>(locale); }

}  // namespace

LocaleSettings::LocaleSettings(QObject* parent)
    : QObject(parent), deviceLocales_([] { return QList<QLocale>{QLocale::system()}; }) {
    for (const AppLocale locale : AppLocaleUtils::locales) {
        translations_[slot(locale)] = std::make_unique<Strings>(locale);
    }
}

LocaleSettings::~LocaleSettings() = default;

LocaleSettings& LocaleSettings::instance() {
    // Never deleted, so it stays usable while other static objects are destroyed.
    static LocaleSettings* const settings = new LocaleSettings;  // lives as long as the process
    return *settings;
}

const Strings& LocaleSettings::translations(AppLocale locale) const { return *translations_[slot(locale)]; }

AppLocale LocaleSettings::setLocale(AppLocale locale) {
    QM_ASSERT_APP_THREAD();
    return makeCurrent(locale, false);
}

AppLocale LocaleSettings::setLocaleRaw(QStringView languageTag) {
    QM_ASSERT_APP_THREAD();
    return makeCurrent(parseLanguageTag(languageTag), false);
}

AppLocale LocaleSettings::useDeviceLocale() {
    QM_ASSERT_APP_THREAD();
    const QList<QLocale> locales = deviceLocales();
    return makeCurrent(locales.isEmpty() ? AppLocale::en : localeOf(locales.first()), true);
}

void LocaleSettings::setPluralResolver(AppLocale locale, CardinalResolver cardinal, OrdinalResolver /*ordinal*/) {
    // The old root moves to replaced_ instead of being destroyed, so references handed out by
    // translations() stay valid, though with their former plural rules. No signal is sent.
    replaced_.push_back(std::exchange(translations_[slot(locale)], std::make_unique<Strings>(locale, std::move(cardinal))));
}

void LocaleSettings::setDeviceLocaleSource(DeviceLocales source) { deviceLocales_ = std::move(source); }

void LocaleSettings::applyDeviceLocales(const QList<QLocale>& locales) {
    if (!followsDevice_) return;
    // Goes through tag text: "ja-Jpan-JP" parses to jaJp.
    makeCurrent(locales.isEmpty() ? AppLocale::en : parseLanguageTag(languageTagOf(locales.first())), true);
}

AppLocale LocaleSettings::makeCurrent(AppLocale locale, bool followDevice) {
    // Set before the signal, so a directly connected slot already reads the new locale.
    current_ = locale;
    emit localeApplied(locale);
    followsDevice_ = followDevice;
    return locale;
}

void registerPluralRules(LocaleSettings& settings) {
    for (const AppLocale locale : AppLocaleUtils::locales) {
        // English keeps the resolver its Strings was constructed with.
        if (locale == AppLocale::en) continue;
        settings.setPluralResolver(locale, cardinalPluralRule, ordinalPluralRule);
    }
}

}  // namespace qm
