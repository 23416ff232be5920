#pragma once

#include "core/foundation/platform.h"

#include <QString>

#include <vector>

namespace qm {

// The ways to add something to send, in menu order.
enum class FilePickerOption { file, folder, media, mediaOfVideo, text, app, clipboard };

// The options of this platform: iOS file, media, video, text; Android file, media, video, text,
// folder, app; desktop file, folder, text. The clipboard comes last when it may be offered and
// the conversation is not a cloud chat.
std::vector<FilePickerOption> getOptionsForPlatform(bool allowClipboard, bool isCloudChat = false,
                                                    Platform platform = currentPlatform());

// The option's label in the current locale.
QString label(FilePickerOption option);

}  // namespace qm
