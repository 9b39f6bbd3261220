// Two distributions of one column over the selected rows of a table.
//
//   frequency  every distinct value of a numeric, categorical or Boolean
//              column with its count, exact relative frequency and first 256
//              rows, one page of at most 64 bins at a time. Declared levels
//              and both truth values are listed even when no row holds them;
//              bins come in the order of their values (numbers by value,
//              false before true, level identities as byte strings).
//   histogram  the values of a numeric column in the bins between 2 to 65
//              strictly increasing exact edges ([e_i, e_i+1), the last bin
//              closed at both ends), each with count, frequency and density.
//
// Charges: one data operation per selected row for either; the histogram
// also charges, per value, as many operations as it has edges.
#pragma once

#include "core/budget/budget.hpp"
#include "core/data/model/recipe.hpp"
#include "core/data/model/specification.hpp"
#include "core/data/operations/summary.hpp"
#include "core/failures/math_error.hpp"
#include "core/json/json.hpp"

namespace lumaro::data::operations {

// Bins per frequency page, and row identities listed per bin.
inline constexpr std::size_t kFrequencyPage = 64;
inline constexpr std::size_t kBinRowIds = 256;
inline constexpr std::size_t kMaxEdges = 65;

// Reads "offset" and "count" of `arguments`. {"bins", "counts", "offset",
// "totalBins"}.
core::Result<json::Value> frequency(const Selected& selection, const Column& column, const Recipe& recipe,
                                    const json::Value& arguments, Budget& budget);

// Reads "edges" of `arguments`. {"bins", "counts"}.
core::Result<json::Value> histogram(const Selected& selection, const Column& column, const Recipe& recipe,
                                    const json::Value& arguments, Budget& budget);

}  // namespace lumaro::data::operations
