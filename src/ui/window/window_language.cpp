/*
 * Keeps Qt's layout direction and Qt's own translated texts in step with the application's locale.
 * The constructor subscribes to locale changes and applies the current locale at once; the
 * destructor takes both settings back.
 */
#include "ui/window/window_language.h"

#include "core/foundation/logger.h"
#include "core/i18n/locale_settings.h"
#include "core/i18n/text_direction.h"

#include <QApplication>
#include <QLibraryInfo>

namespace qm {
namespace {

const Logger windowLanguageLog(QStringLiteral("WindowLanguage"));

// The toolkit ships no Hong Kong texts; its Taiwan ones are in the same traditional script.
QLocale toolkitLocaleOf(AppLocale locale) {
    return locale == AppLocale::zhHk ? QLocale(QLocale::Chinese, QLocale::Taiwan) : platformLocaleOf(locale);
}

}  // namespace

bool loadToolkitTranslations(QTranslator& translator, AppLocale locale) {
    return translator.load(toolkitLocaleOf(locale), QStringLiteral("qtbase"), QStringLiteral("_"),
                           QLibraryInfo::path(QLibraryInfo::TranslationsPath));
}

WindowLanguage::WindowLanguage(LocaleSettings& locales, QObject* parent) : QObject(parent) {
    connect(&locales, &LocaleSettings::localeApplied, this, &WindowLanguage::apply);
    apply(locales.currentLocale());
}

WindowLanguage::~WindowLanguage() {
    QApplication::removeTranslator(&toolkitTexts_);
    QApplication::setLayoutDirection(Qt::LeftToRight);
}

void WindowLanguage::apply(AppLocale locale) {
    QApplication::setLayoutDirection(layoutDirectionOf(locale));
    // The same translator object is loaded and installed again below, so it is taken out first;
    // otherwise the application would list it twice. Removing one that was not installed does
    // nothing.
    QApplication::removeTranslator(&toolkitTexts_);
    toolkitTextsLoaded_ = loadToolkitTranslations(toolkitTexts_, locale) && QApplication::installTranslator(&toolkitTexts_);
    // Qt's source texts are English, so a missing English translation changes nothing on screen
    // and is not reported.
    if (!toolkitTextsLoaded_ && locale != AppLocale::en) {
        windowLanguageLog.warning(QStringLiteral("the toolkit's texts are not installed for ") + languageTag(locale));
    }
}

}  // namespace qm
