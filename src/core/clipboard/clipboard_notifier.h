#pragma once

#include "core/clipboard/clipboard_watcher.h"
#include "core/foundation/future.h"
#include "core/foundation/notifier.h"
#include "core/foundation/result.h"
#include "core/foundation/device.h"
#include "core/net/client_response.h"

#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace qm {

class PendingSendList;
class SystemClipboard;
struct DirectMessageEntry;

// What the clipboard holds for the program: file paths of kind 1 (files), or nothing.
struct CurrentClipboardData {
    static constexpr int kFiles = 1;

    QStringList paths;
    int kind = 0;

    bool operator==(const CurrentClipboardData&) const = default;
};

// What the clipboard sync reads and calls; an empty member is a part this build lacks, and the
// sync then does without it (no watcher: nothing is watched; no clipboard: nothing is read or
// written). Each is called at the moment of use.
struct ClipboardSyncServices {
    ClipboardWatcher* watcher = nullptr;
    SystemClipboard* system = nullptr;
    std::function<bool()> autoSyncClipboard;  // the master switch
    std::function<std::optional<Device>()> ownDevice;
    // The known LAN devices with an id, online ones first.
    std::function<std::vector<Device>()> devices;
    std::function<Future<bool>(const std::optional<QString>& did)> isDeviceDidClipboardEnabled;
    std::function<void(const Device& peer, const DirectMessageEntry& message,
                       std::function<void(Result<ClientResponse>)> done)>
        syncClipboard;
    std::function<void(const QString& text)> showToast;
};

// The clipboard watcher's listener: sends each new clipboard text to the paired devices; the one
// way the program writes text to the clipboard; and the clipboard's files on their way into the
// pending-send list.
class ClipboardNotifier : public Notifier<CurrentClipboardData>, public ClipboardListener {
public:
    // How long a write on a peer's behalf keeps the notifier off the watcher.
    static constexpr int kResumeListeningMs = 1000;
    // A peer's refusals of a text: it does not take this device's clipboard, or none at all.
    static constexpr int kNotAllowedThere = 201;
    static constexpr int kSwitchedOffThere = 203;

    // `sendList` gives the pending-send list of the moment.
    explicit ClipboardNotifier(std::function<PendingSendList&()> sendList, ClipboardSyncServices sync = {},
                               QObject* parent = nullptr);
    ~ClipboardNotifier() override;

    // Starts the watcher when clipboard sync is on; run once when the notifier is first used.
    void init();
    void setShowToast(std::function<void(const QString&)> showToast) { sync_.showToast = std::move(showToast); }

    // Starts or stops the watcher, as the clipboard-sync switch turns on or off.
    void setWatching(bool watching);

    // Listens to the watcher unless something already does; so never twice.
    void setListener();
    void removeListener();
    void onClipboardChanged() override;

    // Sends the clipboard's text to every permitted device (`force`: to every known device);
    // nothing while clipboard sync is off.
    void handleClipboardChangeEvent(bool force = false);
    // Tells the user why `device` refused a text and what to switch on, for a refusal's status.
    void showRefusal(const Device& device, int status);

    // Writes `text` to the clipboard; with `keepWatching` false the notifier stops listening for
    // the write, so the text is not sent on. False when the clipboard did not take it.
    bool copy(const QString& text, bool keepWatching);

    // Files: every folder with `addDirectory`, the other paths with one `addFiles`; then the
    // state is cleared. Any other kind is only logged.
    void applyData();

private:
    std::function<PendingSendList&()> sendList_;
    ClipboardSyncServices sync_;
};

// Writes a text that arrived as a message: decoded from Base64 and UTF-8 first when
// `base64Encoded`. An error when the data does not decode or the clipboard did not take it.
Status setClipboard(ClipboardNotifier& clipboard, const QString& data, bool base64Encoded, bool keepWatching);

}  // namespace qm
