// Reading cells under their column's reviewed meaning, and the first
// dataset description proposed for a freshly imported table.
//
//   cell       one raw text under one column: missing, a number, a category,
//              a truth value, a text, or an invalid reading with its code;
//   interpret  every record of a source as a typed Row with its provenance,
//              then the whole table through row validation;
//   suggest    one column per header, numeric when every non-empty text of the
//              column reads as a number with the mark ".", text otherwise.
//
// An unreadable text is never a failure: the cell carries an invalid value and
// the table keeps it. Only a raw text over 4,096 bytes fails a cell.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/data/model/row.hpp"
#include "core/data/model/specification.hpp"
#include "core/data/parsing/delimited.hpp"
#include "core/failures/math_error.hpp"
#include "core/json/json.hpp"

namespace lumaro::data::parsing {

// The typed value of a text (the reading of `cell` without its wrapping).
CellValue read_value(const Column& column, std::string_view raw);

// read_value of a text its caller gives up: a text value keeps the string
// itself when trimming leaves it whole, instead of a copy.
CellValue take_value(const Column& column, std::string&& raw);

core::Result<Cell> cell(const Column& column, std::string raw, json::Value origin,
                        std::vector<json::Value> required_sources);

// The rows "<source>:row:<i>" of the records, in record order.
core::Result<std::vector<Row>> interpret(const Specification& specification, const std::vector<Record>& records,
                                         std::string_view source_id);

Specification suggest(const Parsed& parsed);

}  // namespace lumaro::data::parsing
