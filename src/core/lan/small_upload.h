#pragma once

#include <QByteArray>

#include <memory>

namespace qm {

class HttpExchange;
class UploadGate;

// The upload route's first look, on the server thread: an upload whose whole body came with its
// request and that the gate lets in is saved and answered without the application thread, which
// learns of it from the gate's reports. It is saved right here when its destination is on a local
// disk and no other body is being written (ReceiveDestination::savesQuickly), otherwise on the disk
// thread, which answers it. False for everything else, which the route's handler on the
// application thread answers as ever.
bool takeSmallUpload(const std::shared_ptr<UploadGate>& gate, const std::shared_ptr<HttpExchange>& exchange,
                     const QByteArray& body);

}  // namespace qm
