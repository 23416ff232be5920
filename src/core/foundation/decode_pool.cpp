#include "core/foundation/decode_pool.h"

namespace qm {

QThreadPool& decodePool() {
    static QThreadPool* const pool = [] {
        auto* made = new QThreadPool();  // lives as long as the process: decodes may outlast main
        made->setMaxThreadCount(2);
        made->setObjectName(QStringLiteral("decode"));
        return made;
    }();
    return *pool;
}

}  // namespace qm
