#pragma once

class QAccessibleInterface;
class QObject;
class QString;

namespace qm {

// Screen readers see the offered files as a list of check boxes, each with its two actions:
// take or skip it (Space), and rename it (F2 or Enter) while it is taken.
QAccessibleInterface* receiveFileListAccessible(const QString& className, QObject* object);

}  // namespace qm
