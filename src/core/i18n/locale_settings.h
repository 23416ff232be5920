#pragma once

#include "core/i18n/app_locale.h"
#include "core/i18n/generated_strings.h"
#include "core/i18n/plural_rules.h"

#include <QList>
#include <QLocale>
#include <QObject>

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace qm {

// Which locale is current, whether it follows the device, and the translations of every locale.
// It stores nothing itself: the settings store calls setLocaleRaw / useDeviceLocale at start and
// keeps the language choice. Lives on the application thread.
class LocaleSettings : public QObject {
    Q_OBJECT
public:
    using DeviceLocales = std::function<QList<QLocale>()>;

    explicit LocaleSettings(QObject* parent = nullptr);
    ~LocaleSettings() override;

    // The one instance the program and `t()` use, made on first use.
    static LocaleSettings& instance();

    AppLocale currentLocale() const { return current_; }
    bool followsDevice() const { return followsDevice_; }

    // The translations of a locale, as the translation map holds them now.
    const Strings& translations(AppLocale locale) const;
    const Strings& currentTranslations() const { return translations(current_); }

    // Each makes a locale current and announces it to the providers. The first two stop
    // following the device; the last follows it from then on.
    AppLocale setLocale(AppLocale locale);
    AppLocale setLocaleRaw(QStringView languageTag);
    AppLocale useDeviceLocale();

    // Rebuilds a locale's translations with these resolvers (the ordinal one is not kept: no text
    // has ordinal forms).
    void setPluralResolver(AppLocale locale, CardinalResolver cardinal, OrdinalResolver ordinal);

    // The device's locales, first preferred. By default the system locale.
    void setDeviceLocaleSource(DeviceLocales source);
    QList<QLocale> deviceLocales() const { return deviceLocales_(); }

    // The device reported a new list of locales: applied only while following the device.
    void applyDeviceLocales(const QList<QLocale>& locales);

signals:
    // A locale was made current (also when it already was); providers publish its translations.
    void localeApplied(AppLocale locale);

private:
    AppLocale makeCurrent(AppLocale locale, bool followDevice);

    std::array<std::unique_ptr<Strings>, AppLocaleUtils::locales.size()> translations_;
    // Roots replaced by the plural set-up. Kept, because a reader may still hold one.
    std::vector<std::unique_ptr<Strings>> replaced_;
    AppLocale current_ = AppLocaleUtils::baseLocale;
    bool followsDevice_ = false;
    DeviceLocales deviceLocales_;
};

// The plural rules of every locale but English, as the first start-up step sets them.
void registerPluralRules(LocaleSettings& settings);

}  // namespace qm
