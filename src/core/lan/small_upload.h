#pragma once

#include <QByteArray>

#include <memory>

namespace qm {

class HttpExchange;
class UploadGate;

// The upload route's first look, on the server thread: an upload whose whole body came with its
// request and that the gate lets in is saved on the disk thread and answered from there, and the
// application thread learns of it from the gate's reports. False for everything else, which the
// route's handler on the application thread answers as ever.
bool takeSmallUpload(const std::shared_ptr<UploadGate>& gate, const std::shared_ptr<HttpExchange>& exchange,
                     const QByteArray& body);

}  // namespace qm
