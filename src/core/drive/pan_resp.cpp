/*
 * Turns the outcome of a drive check or transfer into JSON text, its keys taken from one field
 * table.
 */
#include "core/drive/pan_resp.h"

#include "core/foundation/json_record.h"

namespace qm {
namespace {

constexpr JsonField<PanResp> kPanRespFields[] = {
    requiredKey<&PanResp::code>("code"),
    requiredKey<&PanResp::msg>("msg"),
    requiredKey<&PanResp::data>("data"),
};

}  // namespace

QString PanResp::toJsonText() const { return QString::fromUtf8(jsonBytes(writeRecord(*this, kPanRespFields))); }

}  // namespace qm
