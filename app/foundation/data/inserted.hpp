// The two small readings a row edit rests on: an inserted row (an object of
// raw texts keyed by column identity) as the record the row interpretation
// reads, and the identities of a dataset's rows that a removal must name.
#pragma once

#include <set>
#include <span>
#include <string>
#include <vector>

#include "app/model/error.hpp"
#include "core/data/model/row.hpp"
#include "core/data/model/specification.hpp"
#include "core/data/parsing/delimited.hpp"
#include "core/json/json.hpp"

namespace lumaro::foundation::data {

// One text per column, in the columns' order; members that name no column
// are ignored. A column without a text member ("3" must be written as a
// text, not the number 3), or a row that is no object, is refused with
// "Supply all cells for an inserted row.".
app::Result<lumaro::data::parsing::Record> inserted_record(std::span<const lumaro::data::Column> columns,
                                                           const json::Value& inserted);

// Every row's identity, once, in ascending byte order.
std::set<std::string, std::less<>> row_ids(std::span<const lumaro::data::Row> rows);

}  // namespace lumaro::foundation::data
