// A data item after an edit of the notebook's sources: every source its
// dataset version was read from that no longer stands is withdrawn from the
// item's context ("inactiveValueSources"), so the cells that need it read as
// missing ("sourceRemoved") while their raw text stays.
#pragma once

#include <string_view>

#include "app/foundation/item.hpp"
#include "app/model/error.hpp"
#include "app/store/document/reconcile.hpp"

namespace lumaro::base {
class Connection;
}

namespace lumaro::store::data {

// Appends, in order, each source of the version's dependency record that no
// longer stands and is not withdrawn yet. When one was appended, a new context
// version and a new item version pointing at it are written (context first)
// and `item` becomes the new version. An item of another topic is left alone;
// a data item without a context is refused ("Missing Data context."). Answers
// whether the item got a new version.
app::Result<bool> reconcile_values(base::Connection& connection, std::string_view notebook_id,
                                   lumaro::foundation::Item& item, foundation::SourceCheck& sources);

}  // namespace lumaro::store::data
