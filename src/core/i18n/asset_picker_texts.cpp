/*
 * Produces the wording of a media picker. The base class picks type labels through its virtual
 * getters and formats durations without any translation. The translated subclass fetches each text
 * through t() when asked and stores none, so a change of language shows from the next request on.
 */
#include "core/i18n/asset_picker_texts.h"

#include "core/i18n/locale_settings.h"
#include "core/i18n/translations.h"

namespace qm {

// Calls the virtual getters, so a subclass decides the wording without touching this choice.
QString AssetPickerTextDelegate::typeLabel(AssetKind kind) const {
    switch (kind) {
    case AssetKind::image: return sTypeImageLabel();
    case AssetKind::video: return sTypeVideoLabel();
    case AssetKind::audio: return sTypeAudioLabel();
    // Leaves the switch for the shared return, which also serves a value outside the enumeration.
    // Without a default case, compilers can warn when a new kind is not handled.
    case AssetKind::other: break;
    }
    return sTypeOtherLabel();
}

// There is no hours part and the width only pads, never cuts: 9 s gives "00:09", 3725 s gives
// "62:05" and 6000 s gives "100:00". Coarser durations convert to seconds by themselves, but a
// caller with milliseconds must cast and so choose the rounding.
QString AssetPickerTextDelegate::durationIndicator(std::chrono::seconds duration) {
    const qint64 total = duration.count();
    return QStringLiteral("%1:%2").arg(total / 60, 2, 10, QLatin1Char('0')).arg(total % 60, 2, 10, QLatin1Char('0'));
}

QString TranslatedAssetPickerTextDelegate::languageCode() const {
    // The qualifier is needed: the bare name would find this member, which takes no argument. The
    // country is left out, so zhCn, zhHk and zhTw all answer "zh".
    return qm::languageCode(LocaleSettings::instance().currentLocale());
}

// Each getter from here down calls t() again instead of keeping a reference, which would tie the
// delegate to one locale's texts.
QString TranslatedAssetPickerTextDelegate::confirm() const { return t().assetPicker.confirm(); }
QString TranslatedAssetPickerTextDelegate::select() const { return t().assetPicker.select(); }
QString TranslatedAssetPickerTextDelegate::preview() const { return t().assetPicker.preview(); }
QString TranslatedAssetPickerTextDelegate::emptyList() const { return t().assetPicker.emptyList(); }
QString TranslatedAssetPickerTextDelegate::loadFailed() const { return t().assetPicker.loadFailed(); }
QString TranslatedAssetPickerTextDelegate::unSupportedAssetType() const { return t().assetPicker.unSupportedAssetType(); }
QString TranslatedAssetPickerTextDelegate::unableToAccessAll() const { return t().assetPicker.unableToAccessAll(); }
QString TranslatedAssetPickerTextDelegate::viewingLimitedAssetsTip() const { return t().assetPicker.viewingLimitedAssetsTip(); }
QString TranslatedAssetPickerTextDelegate::changeAccessibleLimitedAssets() const { return t().assetPicker.changeAccessibleLimitedAssets(); }
QString TranslatedAssetPickerTextDelegate::accessAllTip() const { return t().assetPicker.accessAllTip(); }
QString TranslatedAssetPickerTextDelegate::goToSystemSettings() const { return t().assetPicker.goToSystemSettings(); }
QString TranslatedAssetPickerTextDelegate::accessLimitedAssets() const { return t().assetPicker.accessLimitedAssets(); }
QString TranslatedAssetPickerTextDelegate::accessiblePathName() const { return t().assetPicker.accessiblePathName(); }
// typeLabel chooses among this getter and the next three.
QString TranslatedAssetPickerTextDelegate::sTypeAudioLabel() const { return t().assetPicker.sTypeAudioLabel(); }
QString TranslatedAssetPickerTextDelegate::sTypeImageLabel() const { return t().assetPicker.sTypeImageLabel(); }
QString TranslatedAssetPickerTextDelegate::sTypeVideoLabel() const { return t().assetPicker.sTypeVideoLabel(); }
QString TranslatedAssetPickerTextDelegate::sTypeOtherLabel() const { return t().assetPicker.sTypeOtherLabel(); }
QString TranslatedAssetPickerTextDelegate::sActionPlayHint() const { return t().assetPicker.sActionPlayHint(); }
QString TranslatedAssetPickerTextDelegate::sActionPreviewHint() const { return t().assetPicker.sActionPreviewHint(); }
QString TranslatedAssetPickerTextDelegate::sActionSelectHint() const { return t().assetPicker.sActionSelectHint(); }
QString TranslatedAssetPickerTextDelegate::sActionSwitchPathLabel() const { return t().assetPicker.sActionSwitchPathLabel(); }
QString TranslatedAssetPickerTextDelegate::sNameDurationLabel() const { return t().assetPicker.sNameDurationLabel(); }
QString TranslatedAssetPickerTextDelegate::sUnitAssetCountLabel() const { return t().assetPicker.sUnitAssetCountLabel(); }

}  // namespace qm
