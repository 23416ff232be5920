/*
 * Names a file's kind in the current language, as a list label or as a short row word, each from
 * its own translation group. `direct` has no wording of its own and reads like `other`.
 */
#include "core/i18n/file_type_names.h"

#include "core/i18n/translations.h"

namespace qm {

QString fileTypeName(FileType type) {
    const auto& general = t().general;
    switch (type) {
    case FileType::image: return general.images();
    case FileType::video: return general.videos();
    // This label is fixed for all languages, whereas fileKindName asks the translations.
    case FileType::pdf: return QStringLiteral("PDF");
    case FileType::text: return general.textFile();  // a file, never to be read as a direct text
    case FileType::apk: return QStringLiteral("APK");
    case FileType::other:
    case FileType::direct: return general.file();
    }
    return general.file();
}

QString fileKindName(FileType type) {
    const auto& kinds = t().fileKinds;
    switch (type) {
    case FileType::image: return kinds.image();
    case FileType::video: return kinds.video();
    case FileType::pdf: return kinds.pdf();
    case FileType::text: return kinds.text();
    case FileType::apk: return kinds.apk();
    case FileType::other:
    case FileType::direct: return kinds.other();
    }
    // Reached only by a value outside the enumeration.
    return kinds.other();
}

}  // namespace qm
