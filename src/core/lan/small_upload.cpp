#include "core/lan/small_upload.h"

#include "core/foundation/logger.h"
#include "core/foundation/peer_text.h"
#include "core/lan/received_file.h"
#include "core/lan/server_utils.h"
#include "core/lan/upload_gate.h"
#include "core/net/queued_file_writer.h"

#include <chrono>
#include <string_view>

namespace qm {
namespace {

const Logger receiveLog(QStringLiteral("ReceiveController"));

// How the upload is answered by the thread that saved it (see UploadGate::Answer).
void answerHere(HttpExchange& exchange, UploadGate::Answer answer, bool saved) {
    switch (answer) {
    case UploadGate::Answer::here:
        if (saved) return ServerUtils::responseJson(exchange, 200);
        return ServerUtils::responseMessage(exchange, 500, QStringLiteral("Could not save file"));
    case UploadGate::Answer::withdrawn:
        // The session that wanted it is gone or no longer receiving; the file was discarded.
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
    auto done = [gate, exchange, sessionId = admitted->sessionId, fileId = admitted->fileId](Status saved, QString path,
                                                                                            qint64 written) {
        if (!saved) receiveLog.severe(QStringLiteral("Failed to save file"), peerText(saved.error().message));
        UploadReport report;
        report.sessionId = sessionId;
        report.fileId = fileId;
        report.outcome = saved;
        report.path = path;
        report.written = written;
        report.exchange = exchange;
        const UploadGate::Answer answer = gate->report(std::move(report));
        if (answer == UploadGate::Answer::withdrawn && saved.ok()) discardReceivedFile(path);
        answerHere(*exchange, answer, saved.ok());
    };
    const std::string_view bytes(body.constData(), static_cast<std::size_t>(body.size()));

    // Saved right here, and answered without waking another thread, where that cannot stall this
    // thread: a local disk, and no other body being written that could make the kernel hold back
    // this one's pages.
    if (admitted->destination->savesQuickly() && !QueuedFileWriter::anyOpen()) {
        const auto started = std::chrono::steady_clock::now();
        const Result<SavedFile> saved = saveWholeFile(*admitted->destination, admitted->desiredName, bytes, options);
        admitted->destination->saved(std::chrono::steady_clock::now() - started);
        if (!saved) done(saved.error(), QString(), 0);
        else done(Status(), saved->path, saved->bytes);
        return true;
    }
    // No progress: the whole body is written at once.
    auto sink = std::make_shared<ReceivedFileSink>(admitted->destination, admitted->desiredName, std::move(options), nullptr);
    sink->writeWhole(bytes, [sink, done = std::move(done)](Status saved) { done(saved, sink->path(), sink->written()); });
    return true;
}

}  // namespace qm
