/*
 * Decides which ways of adding content a platform offers, and in what order, and gives each its
 * translated label. Both functions work from their arguments and the current language alone.
 */
#include "ui/picker/file_picker_option.h"

#include "core/i18n/translations.h"

namespace qm {

std::vector<FilePickerOption> getOptionsForPlatform(bool allowClipboard, bool isCloudChat, Platform platform) {
    using O = FilePickerOption;
    std::vector<O> options;
    // There is no default case, so a compiler can warn when a platform is added. A value not
    // listed would start with no options.
    switch (platform) {
        case Platform::Ios: options = {O::file, O::media, O::mediaOfVideo, O::text}; break;
        case Platform::Android: options = {O::file, O::media, O::mediaOfVideo, O::text, O::folder, O::app}; break;
        case Platform::Linux:
        case Platform::MacOs:
        case Platform::Windows: options = {O::file, O::folder, O::text}; break;
    }
    // On desktop with allowClipboard true and isCloudChat false the result is file, folder, text,
    // clipboard; in a cloud chat the last one is left out.
    if (allowClipboard && !isCloudChat) options.push_back(O::clipboard);
    return options;
}

QString label(FilePickerOption option) {
    const Strings& texts = t();
    switch (option) {
        case FilePickerOption::file: return texts.sendTab.picker.file();
        case FilePickerOption::folder: return texts.sendTab.picker.folder();
        case FilePickerOption::media: return texts.sendTab.picker.media();
        case FilePickerOption::mediaOfVideo: return texts.general.video();
        case FilePickerOption::text: return texts.sendTab.picker.text();
        case FilePickerOption::app: return texts.sendTab.picker.app();
        case FilePickerOption::clipboard: return texts.sendTab.picker.clipboard();
    }
    // Reached only by a value outside the enum.
    return {};
}

}  // namespace qm
