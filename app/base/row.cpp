/*
 * Moves a result's cells into rows, all at once or one per call, and checks column positions
 * against a row's cells.
 */
#include "app/base/row.hpp"

namespace lumaro::base {

Result<std::size_t> RowIndex::index(const Row& row) const {
  if (position < row.values.size()) return position;
  return std::unexpected(Error::read("no column " + std::to_string(position)));
}

std::vector<Row> Found::into_rows() && {
  if (rows.empty()) return {};
  std::vector<Row> out;
  out.reserve(rows.size());
  for (auto& values : rows) out.push_back(Row{std::move(values), columns});
  rows.clear();
  return out;
}

const Row* Rows::next() {
  if (taken_ == found_.rows.size()) {
    current_ = Row{};
    return nullptr;
  }
  // Only the cells move out; found_.rows keeps its length, so the end test on taken_ still holds.
  current_ = Row{std::move(found_.rows[taken_++]), found_.columns};
  return &current_;
}

}  // namespace lumaro::base
