/*
 * Separates a media picker from the source of its wording. The abstract base leaves each text to a
 * subclass and adds two helpers, one of which, typeLabel, calls back into those texts. The final
 * subclass answers them from the translations and has no fields, so one instance keeps working
 * across language changes.
 */
#pragma once

#include <QString>

#include <chrono>

namespace qm {

// The texts a media picker asks its text provider for, each when it shows it.
class AssetPickerTextDelegate {
public:
    // `other` comes first, so a value-initialised AssetKind is `other` and not a specific media
    // type.
    enum class AssetKind { other, image, video, audio };

    // Virtual, so that a subclass can be deleted through a pointer to this base.
    virtual ~AssetPickerTextDelegate() = default;

    virtual QString languageCode() const = 0;
    // The texts are pure virtual: adding one here stops every concrete subclass from being
    // instantiated until it supplies that text, so none can be forgotten. They return by value, so
    // a caller's copy stays as it was when the language changes.
    virtual QString confirm() const = 0;
    virtual QString select() const = 0;
    virtual QString preview() const = 0;
    virtual QString emptyList() const = 0;
    virtual QString loadFailed() const = 0;
    virtual QString unSupportedAssetType() const = 0;
    virtual QString unableToAccessAll() const = 0;
    virtual QString viewingLimitedAssetsTip() const = 0;
    virtual QString changeAccessibleLimitedAssets() const = 0;
    virtual QString accessAllTip() const = 0;
    virtual QString goToSystemSettings() const = 0;
    virtual QString accessLimitedAssets() const = 0;
    virtual QString accessiblePathName() const = 0;
    // typeLabel returns one of these four type labels, so overriding one changes its answer as
    // well.
    virtual QString sTypeAudioLabel() const = 0;
    virtual QString sTypeImageLabel() const = 0;
    virtual QString sTypeVideoLabel() const = 0;
    virtual QString sTypeOtherLabel() const = 0;
    virtual QString sActionPlayHint() const = 0;
    virtual QString sActionPreviewHint() const = 0;
    virtual QString sActionSelectHint() const = 0;
    virtual QString sActionSwitchPathLabel() const = 0;
    virtual QString sNameDurationLabel() const = 0;
    virtual QString sUnitAssetCountLabel() const = 0;

    // The label of an item's kind.
    QString typeLabel(AssetKind kind) const;
    // Minutes and seconds, each with at least two digits: 75 s gives "01:15".
    static QString durationIndicator(std::chrono::seconds duration);
};

// Answers every picker text from the current locale's translations, read anew on each request.
class TranslatedAssetPickerTextDelegate final : public AssetPickerTextDelegate {
public:
    // `override` guards the spelling against the base: a slip in a name such as
    // unSupportedAssetType fails to compile instead of adding an unrelated method.
    QString languageCode() const override;
    QString confirm() const override;
    QString select() const override;
    QString preview() const override;
    QString emptyList() const override;
    QString loadFailed() const override;
    QString unSupportedAssetType() const override;
    QString unableToAccessAll() const override;
    QString viewingLimitedAssetsTip() const override;
    QString changeAccessibleLimitedAssets() const override;
    QString accessAllTip() const override;
    QString goToSystemSettings() const override;
    QString accessLimitedAssets() const override;
    QString accessiblePathName() const override;
    // Also reached through the base's typeLabel, by virtual dispatch.
    QString sTypeAudioLabel() const override;
    QString sTypeImageLabel() const override;
    QString sTypeVideoLabel() const override;
    QString sTypeOtherLabel() const override;
    QString sActionPlayHint() const override;
    QString sActionPreviewHint() const override;
    QString sActionSelectHint() const override;
    QString sActionSwitchPathLabel() const override;
    QString sNameDurationLabel() const override;
    QString sUnitAssetCountLabel() const override;
};

}  // namespace qm
