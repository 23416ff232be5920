#pragma once

#include "core/foundation/thread_bridge.h"

#include <QThreadPool>

#include <functional>
#include <utility>

namespace qm {

// The threads that decode what came from outside (folder listings, answers): a large one takes
// one of them, never the application thread, and no more than two cores at once.
QThreadPool& decodePool();

// The one thread that decodes offers of files from the network. Any host may post one, of tens of
// MiB, and one is taken at a time; here it never holds the threads of listings and answers.
QThreadPool& offerDecodePool();

// Runs `decode` on the decode pool and hands what it returns to `done` on the thread of
// `receiver`, later; dropped when the receiver is gone by then. Called on the receiver's thread.
template <typename T>
void decodeOffThread(QObject* receiver, std::function<T()> decode, std::function<void(T)> done) {
    const Reply<T> reply(receiver, std::move(done));
    decodePool().start([decode = std::move(decode), reply] { reply(decode()); });
}

}  // namespace qm
