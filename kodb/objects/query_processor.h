// The query processor: fluent selects, inserts, updates, deletes and copies
// on the manager's current database.
#pragma once

#include "kodb/objects/dbo_manager.h"
#include "kodb/objects/qp_attrib.h"
#include "kodb/objects/qp_cursor.h"
#include "kodb/objects/qp_rowset.h"
#include "kodb/objects/qp_select.h"
#include "kodb/objects/qp_write.h"

namespace Vy::Kodb {

template <class... Attribs>
QueryProcessor::SelectResult DBoManager_c::Select(const Attribs&... attribs) {
    static_assert(sizeof...(Attribs) <= QueryProcessor::SelectQueryData::kMaxAttributes, "At most 32 attributes");
    QueryProcessor::SelectResult result(this, m_pDatabase);
    (
        [&result](const QueryProcessor::Attrib& attrib) {
            if (!attrib.IsEmpty()) result.AddAttribute(attrib);
        }(attribs),
        ...);
    return result;
}

}  // namespace Vy::Kodb
