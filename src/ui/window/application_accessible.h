#pragma once

namespace qm {

// Makes assistive technologies find the open menus and popup dialogs under the application, next
// to its windows: Qt leaves popups out of the application's children, so a screen reader walking
// the tree never meets a context menu or a confirmation shown as a popup. Safe to call repeatedly;
// replaces an application interface made before.
void installApplicationAccessibility();

}  // namespace qm
