#pragma once

#include <QString>

#include <cstddef>

namespace qm {

// The name rules of the receive screens: what a typed name, a counter or a random name becomes.

// The text after the name's last ".", lower-cased; empty when there is no ".".
QString fileExtension(const QString& name);

// `baseName`, "." and the extension of `name`; the dot stays when the extension is empty.
QString withFileNameKeepExtension(const QString& name, const QString& baseName);

// The number `position` of a counter over `count` entries, padded on the left with "0" to the
// digits of `count` when `padZero` is set (12 entries: "01" to "12").
QString counterText(std::size_t position, std::size_t count, bool padZero);

// The name a typed rename stands for: the text without surrounding white space and, when it has
// no "." of its own, the offered name's extension appended (nothing when the offered name has none).
QString completeTypedName(const QString& typed, const QString& offeredName);

}  // namespace qm
