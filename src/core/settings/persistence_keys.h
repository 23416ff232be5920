/*
 * Gives the stored settings their key texts in one place, so that the code that writes a value and
 * the code that reads it cannot drift apart. The texts are what saved files contain: changing one
 * makes the value saved under the old text unreachable. secretKeys decides which values go to the
 * secret storage instead of the preference file.
 */
#pragma once

#include <QString>

namespace qm::keys {

// The preference keys. All but the device id begin with "pn_".
inline const QString version = QStringLiteral("pn_version");
// Filled with a random UUID when the preference file has none.
inline const QString showToken = QStringLiteral("pn_show_token");
// The TLS identity as JSON text.
inline const QString securityContext = QStringLiteral("pn_security_context");
inline const QString color = QStringLiteral("pn_color");
inline const QString theme = QStringLiteral("pn_theme");
// A language tag; with no entry the device's locale is used.
inline const QString locale = QStringLiteral("pn_locale");
inline const QString alias = QStringLiteral("pn_alias");
inline const QString port = QStringLiteral("pn_port");
inline const QString https = QStringLiteral("pn_https");
inline const QString multicastGroup = QStringLiteral("pn_multicast_group");
inline const QString destination = QStringLiteral("pn_destination");
inline const QString saveToGallery = QStringLiteral("pn_save_to_gallery");
inline const QString saveToHistory = QStringLiteral("pn_save_to_history");
inline const QString quickSave = QStringLiteral("pn_quick_save");
inline const QString minimizeToTray = QStringLiteral("pn_minimize_to_tray");
inline const QString launchAtStartup = QStringLiteral("pn_launch_at_startup");
inline const QString autoStartLaunchMinimized = QStringLiteral("pn_auto_start_launch_minimized");
inline const QString sendMode = QStringLiteral("pn_send_mode");
inline const QString saveWindowPlacement = QStringLiteral("pn_save_window_placement");
inline const QString enableAnimations = QStringLiteral("pn_enable_animations");
inline const QString deviceType = QStringLiteral("pn_device_type");
inline const QString deviceModel = QStringLiteral("pn_device_model");
inline const QString autoAcceptConnect = QStringLiteral("pn_auto_accept_connect");
inline const QString accountOpen = QStringLiteral("pn_account_open");
inline const QString autoSyncClipboard = QStringLiteral("pn_auto_sync_clipboard");
inline const QString openSystemContextMenus = QStringLiteral("pn_open_system_context_menus");
inline const QString agreement = QStringLiteral("pn_agreement");
inline const QString cameraPermissionAgreed = QStringLiteral("pn_is_agreed_camera_permission");
// The two offsets are used only as a pair, and so are width and height: one without the other
// counts as not stored.
inline const QString windowOffsetX = QStringLiteral("pn_window_offset_x");
inline const QString windowOffsetY = QStringLiteral("pn_window_offset_y");
inline const QString windowWidth = QStringLiteral("pn_window_width");
inline const QString windowHeight = QStringLiteral("pn_window_height");
// A list of JSON texts, one for each device, with the most recently registered last.
inline const QString deviceHistory = QStringLiteral("pn_device_history");
inline const QString receiveHistory = QStringLiteral("pn_receive_history");
inline const QString sendHistory = QStringLiteral("pn_send_history");
inline const QString directMessageHistory = QStringLiteral("pn_direct_message_history");
inline const QString account = QStringLiteral("pn_account");
inline const QString token = QStringLiteral("pn_token");
inline const QString panPassMap = QStringLiteral("pn_pan_pass_map");
inline const QString deviceId = QStringLiteral("__device_id");

// The keys whose values are kept in the protected secret storage, never in the plain file.
inline const QString secretKeys[] = {securityContext, token, panPassMap};

}  // namespace qm::keys
