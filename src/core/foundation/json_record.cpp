/*
 * Turns a text list into a JSON array in list order; an empty list gives [], not null.
 */
#include "core/foundation/json_record.h"

namespace qm {

OrderedJson textListJson(const QStringList& texts) {
    OrderedJson list = OrderedJson::array();
    for (const QString& text : texts) list.push_back(toJsonText(text));
    return list;
}

}  // namespace qm
