#pragma once

#include "core/i18n/app_locale.h"

#include <QObject>
#include <QTranslator>

namespace qm {

class LocaleSettings;

// Keeps the window in the current locale's language: its layout direction (mirrored for
// right-to-left locales) and the toolkit's own texts (standard buttons, file dialogs, text-field
// menus), set at start and again on every change of locale.
class WindowLanguage : public QObject {
    Q_OBJECT
public:
    explicit WindowLanguage(LocaleSettings& locales, QObject* parent = nullptr);
    ~WindowLanguage() override;

    // False when the toolkit has no texts of the current locale (English needs none).
    bool toolkitTextsLoaded() const { return toolkitTextsLoaded_; }

private:
    void apply(AppLocale locale);

    QTranslator toolkitTexts_;
    bool toolkitTextsLoaded_ = false;
};

// The toolkit's texts of a locale into `translator`; false when they are not installed.
bool loadToolkitTranslations(QTranslator& translator, AppLocale locale);

}  // namespace qm
