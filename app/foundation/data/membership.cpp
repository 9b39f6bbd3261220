/*
 * Turns a chosen spot in an analysis result into a recipe whose filter picks the observations
 * behind it. The analysis is run again on the captured item, the path is resolved in that fresh
 * result, and the operation's name decides how the node found there becomes a filter: by row ids,
 * by comparisons or by category levels. That filter is then joined to the one the analysis already
 * used. The small builders at the top write the filter's JSON.
 */
#include "app/foundation/data/membership.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "app/foundation/data/common.hpp"
#include "app/foundation/data/operation.hpp"
#include "app/foundation/data/read.hpp"
#include "app/foundation/versions.hpp"
#include "core/data/model/specification.hpp"
#include "core/data/operations/claims.hpp"
#include "core/json/members.hpp"
#include "core/support/result.hpp"

namespace lumaro::foundation::data::membership {
namespace {

// The last name is handled by the final else in `recipe`, so a name added here without a branch of
// its own would be treated as a model comparison.
constexpr std::array<std::string_view, 6> kMemberBearing{"data_pairs",     "data_summary",       "data_frequency",
                                                         "data_histogram", "data_group_summary", "data_model_comparison"};
// Members the caller may not set inside the arguments. The item is filled in from the request
// itself, so an analysis cannot be pointed elsewhere.
constexpr std::array<std::string_view, 4> kReserved{"notebookId", "item", "contextId", "membership"};

const json::Value& or_null(const json::Value& object, std::string_view key) {
  static const json::Value kNull;
  const json::Value* found = json::member(object, key);
  return found != nullptr ? *found : kNull;
}

// Row ids are tied to the dataset and version they were read from, since an id alone does not say
// which version it belongs to.
json::Value row_ids(const DataVersion& version, json::Value ids) {
  return json::Value{{"kind", "rowIds"},
                     {"datasetId", version.dataset_id},
                     {"capturedVersionId", version.id},
                     {"ids", std::move(ids)}};
}

json::Value compare(const json::Value& column, std::string_view op, const json::Value& typed) {
  return json::Value{{"kind", "compare"}, {"columnId", column}, {"op", std::string(op)}, {"typedValue", typed}};
}

json::Value numeric(const json::Value& number) { return json::Value{{"kind", "numeric"}, {"value", number}}; }

json::Value all(json::Value first, json::Value second) {
  json::Value terms = json::Value::array();
  terms.push_back(std::move(first));
  terms.push_back(std::move(second));
  return json::Value{{"kind", "all"}, {"terms", std::move(terms)}};
}

json::Value negation(json::Value term) { return json::Value{{"kind", "not"}, {"term", std::move(term)}}; }

json::Value test(std::string_view kind, const json::Value& column) {
  return json::Value{{"kind", std::string(kind)}, {"columnId", column}};
}

// The first three segments of a pointer: "/k/2/mean" gives "/k/2".
std::string group_pointer(std::string_view path) {
  std::string out;
  std::size_t segments = 0;
  std::size_t start = 0;
  // A leading slash makes the first segment empty, so "/k/2/mean" is taken as "", "k" and "2" and
  // joined again with slashes. A path with fewer segments comes back whole.
  while (segments < 3) {
    const std::size_t slash = path.find('/', start);
    if (segments > 0) out.push_back('/');
    out.append(path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
    ++segments;
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return out;
}

// The level ids of a categorical column whose mapping stands for the chosen
// comparison row, in the column's order.
json::Value mapped_levels(const lumaro::data::Column& column, const json::Value& mapping, const json::Value& node) {
  const json::Value& row_value = or_null(node, "value");
  const json::Value& inner = or_null(row_value, "value");
  json::Value ids = json::Value::array();
  for (const lumaro::data::Level& level : column.categoryLevels) {
    const json::Value& mapped = or_null(mapping, level.id);
    const std::string* bucket = json::text_member(mapped, "kind");
    // A level joins in one of three ways: its mapping equals the row's value (an outcome), it is
    // the truth value inside the row's value (an event), or it is mapped outside and the row shows
    // this very level. Several levels mapped to one outcome all join, just as their counts were
    // added in the comparison.
    const bool joins = json::equal(mapped, row_value) || (mapped.is_boolean() && json::equal(mapped, inner)) ||
                       (bucket != nullptr && *bucket == "outside" && inner.is_string() &&
                        inner.get_ref<const std::string&>() == level.id);
    if (joins) ids.push_back(level.id);
  }
  return ids;
}

}  // namespace

app::Result<json::Value> recipe(const Snapshot& snapshot, const json::Value& request, algebra::Budget& budget) {
  const json::Value& membership = or_null(request, "membership");
  const Item* item = LUMARO_TRY(item_for(snapshot, request));
  const DataContext* held = LUMARO_TRY(data::context(snapshot, *item));
  const DataVersion* captured = LUMARO_TRY(version(snapshot, *held));
  // The caller names the dataset version it was looking at. If the captured one differs, the same
  // path could point at other observations, so the request is refused.
  if (const std::string* asked = json::text_member(membership, "datasetVersionId");
      asked == nullptr || *asked != captured->id)
    return std::unexpected(invalid_request("Select members from the current captured dataset."));

  json::Value arguments = or_null(membership, "arguments");
  if (!arguments.is_object()) return std::unexpected(invalid_request("Supply a captured membership analysis."));
  for (const std::string_view key : kReserved)
    if (arguments.contains(key)) return std::unexpected(invalid_request("Supply a captured membership analysis."));
  // A recipe that is neither absent, null nor an object cannot take the filter.
  if (const json::Value& given = or_null(arguments, "recipe"); !given.is_null() && !given.is_object())
    return std::unexpected(invalid_request("Supply a captured membership analysis."));
  arguments["item"] = or_null(request, "item");

  const std::string operation_name(LUMARO_TRY(value(arguments, "operation")));
  if (std::find(kMemberBearing.begin(), kMemberBearing.end(), operation_name) == kMemberBearing.end())
    return std::unexpected(invalid_request("This result has no observation membership."));
  // The caller's copy of the result is not asked for; the node is taken from this run, which
  // charges the budget.
  const json::Value record = LUMARO_TRY(data::operation(snapshot, arguments, budget));
  const json::Value& result = or_null(record, "result");

  const std::string path(LUMARO_TRY(value(membership, "resultPath")));
  const json::Value* node = lumaro::data::operations::resolve_pointer(result, path);
  if (node == nullptr) return std::unexpected(invalid_request("Choose a member-bearing result."));

  // Refers into `arguments`, which must stay unchanged while the selection is built.
  const json::Value& column = or_null(arguments, "columnId");
  json::Value selection;
  if (operation_name == "data_pairs") {
    selection = row_ids(*captured, json::Value::array({or_null(*node, "rowId")}));
  } else if (operation_name == "data_summary") {
    // For "/q1" the key is "q1". Row evidence for a quantile wins; then "iqr" becomes the closed
    // range from q1 to q3; then a node with its own row id selects that row. Any other figure,
    // such as a mean, rests on the cells that are neither missing nor invalid.
    const std::string key = path.starts_with('/') ? path.substr(1) : std::string();
    const json::Value* evidence = json::member(or_null(result, "quantileEvidence"), key);
    if (evidence != nullptr)
      selection = row_ids(*captured, or_null(*evidence, "rowIds"));
    else if (key == "iqr")
      selection = all(compare(column, "ge", numeric(or_null(result, "q1"))),
                      compare(column, "le", numeric(or_null(result, "q3"))));
    else if (const std::string* row = json::text_member(*node, "rowId"))
      selection = row_ids(*captured, json::Value::array({*row}));
    else
      selection = all(negation(test("isMissing", column)), negation(test("isInvalid", column)));
  } else if (operation_name == "data_frequency") {
    selection = compare(column, "eq", or_null(*node, "value"));
  } else if (operation_name == "data_histogram") {
    // Bins share their edges. With bins from 10 to 20 and from 20 to 30, a value of 20 belongs to
    // the second unless the first is marked closed above, so using "le" throughout would select it
    // twice.
    const bool closed = json::equal(or_null(*node, "upperClosed"), json::Value(true));
    selection = all(compare(column, "ge", numeric(or_null(*node, "lower"))),
                    compare(column, closed ? "le" : "lt", numeric(or_null(*node, "upper"))));
  } else if (operation_name == "data_group_summary") {
    // The path may point at a figure inside a group, so it is cut back to the group, whose "value"
    // says which rows belong.
    const json::Value* group = lumaro::data::operations::resolve_pointer(result, group_pointer(path));
    if (group == nullptr) return std::unexpected(invalid_request("Choose a captured group."));
    const json::Value& group_column = or_null(arguments, "groupColumnId");
    const std::string* kind = json::text_member(or_null(*group, "value"), "kind");
    // The group of missing cells has no value to compare with, so it is selected by the missing
    // test on the grouping column.
    selection = kind != nullptr && *kind == "missing" ? test("isMissing", group_column)
                                                      : compare(group_column, "eq", or_null(*group, "value"));
  } else {
    const lumaro::data::Specification schema = LUMARO_TRY(specification(*item));
    const std::string column_id(LUMARO_TRY(value(arguments, "columnId")));
    core::Result<const lumaro::data::Column*> found = lumaro::data::Specification::column(schema, column_id);
    if (!found) return std::unexpected(model::math_error(std::move(found).error()));
    // Numeric and Boolean rows carry the cell's own value and can be compared directly. A
    // categorical row shows the mapped value, so the mapping is followed back to the levels.
    if ((*found)->kind != lumaro::data::ColumnKind::Categorical) {
      selection = compare(column, "eq", or_null(*node, "value"));
    } else {
      const json::Value& mapping = or_null(or_null(arguments, "model"), "categoryMapping");
      selection = json::Value{{"kind", "inCategories"},
                              {"columnId", (*found)->id},
                              {"categoryIds", mapped_levels(**found, mapping, *node)}};
    }
  }

  json::Value narrowed = or_null(arguments, "recipe");
  if (narrowed.is_null()) narrowed = json::Value::object();
  json::Value before = or_null(narrowed, "filter");
  // A filter the analysis already had is kept and both must hold; without it the selection would
  // reach rows the analysis had left out. The recipe's other members pass through unchanged.
  json::Value filter = before.is_null() ? std::move(selection) : all(std::move(before), std::move(selection));
  narrowed["filter"] = std::move(filter);
  return narrowed;
}

}  // namespace lumaro::foundation::data::membership
