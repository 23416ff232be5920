#pragma once

#include "core/i18n/generated_strings.h"
#include "core/foundation/result.h"

#include <QObject>

#include <functional>

namespace qm {

class LocaleSettings;

// Publishes the current locale's translations to the screens that want to be rebuilt at once
// when the locale changes; also passes the system's locale changes on to the locale settings.
// The program makes exactly one, before the first screen.
class TranslationProvider : public QObject {
    Q_OBJECT
public:
    explicit TranslationProvider(LocaleSettings& settings, QObject* parent = nullptr);
    ~TranslationProvider() override;

    const Strings& translations() const { return *published_; }

    // Calls `rebuild` with the newly published translations until `dependent` is destroyed.
    QMetaObject::Connection watch(const QObject* dependent, std::function<void(const Strings&)> rebuild) const;

    // The live provider the screens depend on (the latest made); null when there is none.
    static TranslationProvider* live();

signals:
    // Different translations are published: dependents rebuild their texts.
    void changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void publish(const Strings& translations);

    LocaleSettings& settings_;
    const Strings* published_;
};

namespace Translations {

// The translations the live provider publishes; `rebuild` runs with the new ones whenever they
// change, until `dependent` is destroyed. Fails when no provider exists.
Result<const Strings*> of(const QObject* dependent, std::function<void(const Strings&)> rebuild);

}  // namespace Translations

}  // namespace qm
