#pragma once

#include <QString>

#include <optional>

namespace qm {

// How the send tab sends: to one device, to several, or as a web-share link. Stored by name.
enum class SendMode { single, multiple, link };

QString enumName(SendMode value);
std::optional<SendMode> parseSendMode(const QString& name);

}  // namespace qm
