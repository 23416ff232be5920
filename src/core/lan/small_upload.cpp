#include "core/lan/small_upload.h"

#include "core/foundation/logger.h"
#include "core/foundation/peer_text.h"
#include "core/lan/received_file.h"
#include "core/lan/server_utils.h"
#include "core/lan/upload_gate.h"

#include <string_view>

namespace qm {
namespace {

const Logger receiveLog(QStringLiteral("ReceiveController"));

// How the upload is answered when the disk thread answers it (see UploadGate::Answer).
void answerHere(HttpExchange& exchange, UploadGate::Answer answer, bool saved) {
    switch (answer) {
    case UploadGate::Answer::here:
        if (saved) return ServerUtils::responseJson(exchange, 200);
        return ServerUtils::responseMessage(exchange, 500, QStringLiteral("Could not save file"));
    case UploadGate::Answer::withdrawn:
        // The written file stays; the session that wanted it is gone or no longer receiving.
        return ServerUtils::responseMessage(exchange, 500, saved ? QStringLiteral("Server is in invalid state")
                                                                 : QStringLiteral("Could not save file"));
    case UploadGate::Answer::application: return;
    }
}

}  // namespace

bool takeSmallUpload(const std::shared_ptr<UploadGate>& gate, const std::shared_ptr<HttpExchange>& exchange,
                     const QByteArray& body) {
    std::optional<AdmittedUpload> admitted = gate->admit(exchange->request(), body.size());
    if (!admitted) return false;

    SaveFileOptions options;
    options.lastModifiedMilli = admitted->offered.lastModifiedMilli;
    options.expectedBytes = admitted->offered.size;
    options.onCreated = [offeredName = admitted->offered.fileName](const QString& path) {
        receiveLog.info(QStringLiteral("Saving %1 to %2").arg(peerText(offeredName), peerText(path)));
    };
    // No progress: the whole body is written at once.
    auto sink = std::make_shared<ReceivedFileSink>(admitted->destination, admitted->desiredName, std::move(options), nullptr);
    auto done = [gate, exchange, sink, sessionId = admitted->sessionId, fileId = admitted->fileId,
                 offeredName = admitted->offered.fileName](Status saved) {
        if (!saved) receiveLog.severe(QStringLiteral("Failed to save file"), peerText(saved.error().message));
        UploadReport report;
        report.sessionId = sessionId;
        report.fileId = fileId;
        report.outcome = saved;
        report.path = sink->path();
        report.written = sink->written();
        report.exchange = exchange;
        answerHere(*exchange, gate->report(std::move(report)), saved.ok());
    };
    sink->writeWhole(std::string_view(body.constData(), static_cast<std::size_t>(body.size())), std::move(done));
    return true;
}

}  // namespace qm
