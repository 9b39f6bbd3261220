// The readers every data operation starts from: which items are data items,
// the checked specification an item carries, the context it reads, that
// context's version and rows, the delimited table an import or review names,
// and the rendering of a data item for the page.
//
// All of them read a snapshot and the command's arguments only. A context or
// version is found within the snapshot's own notebook: a record of another
// notebook counts as absent. Rows are copies; the values of cells that depend
// on a source the context has withdrawn read as missing ("sourceRemoved").
#pragma once

#include <string>
#include <vector>

#include "app/foundation/snapshot.hpp"
#include "app/model/error.hpp"
#include "core/data/model/row.hpp"
#include "core/data/model/specification.hpp"
#include "core/data/parsing/delimited.hpp"
#include "core/json/json.hpp"

namespace lumaro::foundation::data {

// The item's meaning has a "family" object whose "id" is the data family id
// (the version is not looked at).
bool is_data(const Item& item);

app::Result<lumaro::data::Specification> specification(const Item& item);

app::Result<const DataContext*> context(const Snapshot& snapshot, const Item& item);
app::Result<const DataVersion*> version(const Snapshot& snapshot, const DataContext& context);
app::Result<std::vector<lumaro::data::Row>> rows(const Snapshot& snapshot, const DataContext& context);

struct ParsedTable {
  lumaro::data::Parsed table;
  std::string source;  // the import id, or "typed-preview"
};

app::Result<ParsedTable> parsed(const Snapshot& snapshot, const json::Value& payload,
                                const lumaro::data::parsing::Cancel& cancel);

// {"capabilities", "context", "dataset", "input", "item", "notation", "specification"}.
app::Result<json::Value> read(const Snapshot& snapshot, const json::Value& request);

}  // namespace lumaro::foundation::data
