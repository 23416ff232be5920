#include "core/foundation/decode_pool.h"

namespace qm {
namespace {

QThreadPool* makePool(int threads, const QString& name) {
    auto* made = new QThreadPool();  // lives as long as the process: decodes may outlast main
    made->setMaxThreadCount(threads);
    made->setObjectName(name);
    return made;
}

}  // namespace

QThreadPool& decodePool() {
    static QThreadPool* const pool = makePool(2, QStringLiteral("decode"));
    return *pool;
}

QThreadPool& offerDecodePool() {
    static QThreadPool* const pool = makePool(1, QStringLiteral("offer-decode"));
    return *pool;
}

}  // namespace qm
