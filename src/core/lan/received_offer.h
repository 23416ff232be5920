#pragma once

#include "core/foundation/result.h"
#include "core/lan/discovery_dtos.h"
#include "core/lan/receiving_files.h"

#include <QByteArray>

namespace qm {

// An offer of files as its session takes it: the sender's description and the session's file
// table, every file queued. Made from the body off the application thread, so that the
// application thread only installs the finished table, however many files the offer lists.
struct ReceivedOffer {
    InfoRegisterDto info;
    ReceivingFiles files;  // in the order of the offer

    static Result<ReceivedOffer> fromJsonBytes(const QByteArray& body);
};

}  // namespace qm
