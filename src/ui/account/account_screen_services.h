#pragma once

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class QWidget;

namespace qm {

class AccountApi;
class AccountNotifier;
class KvoApi;
class ShellNavigator;

// What the account screens reach outside themselves: the backend operations, the account state
// and the navigator their pages go on.
struct AccountScreenServices {
    KvoApi* api = nullptr;
    AccountApi* accountApi = nullptr;  // sign-in and registration
    AccountNotifier* account = nullptr;
    std::function<ShellNavigator*()> navigator;  // null while the home shell is not there
    // Puts a text on the clipboard; the system clipboard when left empty.
    std::function<void(const QString& text)> copyText;
    // Where users who receive no SMS code ask for help.
    QString supportGroupNumber;
    // The privacy policy web page the agreement links to.
    QUrl privacyPolicyUrl;
    // The user's picture at `size`, following the account.
    std::function<QWidget*(int size, QWidget* parent)> makeAvatar;
    // The picture the user chose as avatar, or nothing when cancelled; the system file dialog
    // when left empty.
    std::function<std::optional<QString>(QWidget* parent)> pickAvatarFile;
};

}  // namespace qm
