#pragma once

#include "core/cloud/im_client.h"
#include "core/foundation/result.h"

#include <QByteArray>

namespace qm {

// One text frame the messaging relay sent: the answer to one of this device's requests
//   {"op":"result","seq":N,"code":0,"desc":""}
// or a message another device or the backend sent
//   {"op":"message","sender":"42-sp_ab","elemType":2,"data":"..."}
// Frames of other kinds are left to newer clients.
struct RelayFrame {
    enum class Kind { answer, message, other };

    Kind kind = Kind::other;
    qint64 seq = 0;  // an answer's: the request it answers
    // An answer's: the relay's result, or why it cannot be read (the request then failed all the same).
    Result<ImResult> result = ImResult{};
    ImMessage message;  // a message's

    // Refuses what is no JSON object, an answer without its request's number and a malformed message.
    static Result<RelayFrame> decode(const QByteArray& text);
};

}  // namespace qm
