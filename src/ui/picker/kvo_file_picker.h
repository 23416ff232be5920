#pragma once

#include "core/foundation/result.h"
#include "core/foundation/device.h"
#include "ui/picker/file_picker_option.h"

#include <QStringList>

#include <functional>
#include <optional>

class QWidget;

namespace qm {

class DirectMessageSender;
class PendingSendList;

// The dialogs and pickers an option opens. The system file and folder dialogs are the toolkit's
// own; the message and no-permission dialogs, the media picker and the app picker are screens of
// their own, and an option whose screen this build lacks does nothing.
struct PickerDialogs {
    // Files chosen in the open-files dialog (empty when cancelled); an error when it fails.
    std::function<Result<QStringList>(QWidget* context)> openFiles;
    // A folder chosen in the folder dialog (none when cancelled); an error when it fails.
    std::function<Result<std::optional<QString>>(QWidget* context)> pickDirectory;
    // The typed text, or none when cancelled.
    std::function<std::optional<QString>(QWidget* context)> messageInput;
    std::function<void(QWidget* context)> noPermission;
    // Mobile only: they add what is chosen themselves.
    std::function<void(QWidget* context, bool videosOnly)> mediaPicker;
    std::function<void(QWidget* context)> appPicker;
    // The clipboard's plain text.
    std::function<QString()> clipboardText;
    // A short message over the screen.
    std::function<void(QWidget* context, const QString& text)> toast;

    // The toolkit's file and folder dialogs, the system clipboard and the shared toast.
    static PickerDialogs desktop();
};

// What a picker adds to and sends through.
struct PickerServices {
    PendingSendList& sendList;
    PickerDialogs dialogs;
    DirectMessageSender* directMessages = nullptr;
};

// Runs one picker option and adds its result to the pending-send list.
class KvoFilePicker {
public:
    explicit KvoFilePicker(FilePickerOption option) : option_(option) {}
    virtual ~KvoFilePicker() = default;

    FilePickerOption option() const { return option_; }

    // `sendingDevice` is this device: the chat input's current device or this device's record.
    virtual void select(QWidget* context, PickerServices& services, const Device& sendingDevice);

private:
    FilePickerOption option_;
};

// The device chat input's picker: its clipboard option sends the clipboard text to the device.
class KvoDeviceFilePicker : public KvoFilePicker {
public:
    KvoDeviceFilePicker(FilePickerOption option, Device target) : KvoFilePicker(option), target_(std::move(target)) {}

    void select(QWidget* context, PickerServices& services, const Device& sendingDevice) override;
    void handleClipboard(QWidget* context, PickerServices& services, const Device& sendingDevice);

private:
    Device target_;
};

// The cloud-drive manager's picker: it never offers the clipboard.
class KvoPanFilePicker : public KvoFilePicker {
public:
    using KvoFilePicker::KvoFilePicker;
};

}  // namespace qm
