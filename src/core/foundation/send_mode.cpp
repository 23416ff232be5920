/*
 * Turns send modes into names and back through one shared table.
 */
#include "core/foundation/send_mode.h"

#include "core/foundation/enum_names.h"

namespace qm {
namespace {

// Modes are stored by these names, so renaming one would leave saved values unmatched.
constexpr EnumNameTable<SendMode, 3> kSendModes{{
    {SendMode::single, u"single"},
    {SendMode::multiple, u"multiple"},
    {SendMode::link, u"link"},
}};

}  // namespace

QString enumName(SendMode value) { return nameIn(kSendModes, value); }
std::optional<SendMode> parseSendMode(const QString& name) { return parseIn(kSendModes, name); }

}  // namespace qm
