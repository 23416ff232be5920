#include "core/drive/pan_resp.h"

#include "core/foundation/json_fields.h"

namespace qm {

QString PanResp::toJsonText() const {
    return QString::fromUtf8(jsonBytes(OrderedJson{{"code", code}, {"msg", qm::toJsonText(msg)}, {"data", data}}));
}

}  // namespace qm
