#pragma once

#include "core/foundation/future.h"
#include "core/foundation/result.h"
#include "core/foundation/device.h"

#include <functional>
#include <optional>

class QWidget;

namespace qm {

class AppContainer;
class ShellNavigator;
class KvoApi;
class UserConfigProvider;
struct StorageAccessServices;
struct ChatMessageServices;
struct ChatNavigation;
struct CloudMessageServices;

// The cloud message views' services over the container's stores; `common` must outlive them.
// None when the account layer is not available.
std::optional<CloudMessageServices> cloudMessageServices(AppContainer& container, const ChatMessageServices& common);

// The storage configuration screens' services over the backend client.
StorageAccessServices storageAccessServices(KvoApi& api, UserConfigProvider& config, const ChatNavigation& navigation);

// The file-helper settings page on `navigator`; completes when it is closed, at once when it cannot
// open (no account layer or no home shell).
Future<Status> openFileHelperSettingsPage(AppContainer& container, std::function<ShellNavigator*()> navigator);

// The file-helper conversation with `device` (or with all own devices); `views` must outlive it.
// None when the account or LAN layer is not available.
QWidget* makeFileHelperPage(AppContainer& container, const Device& device, bool allDevices,
                            const ChatNavigation& navigation, const CloudMessageServices& views);

}  // namespace qm
