// Filters are read straight from their JSON tree, for validation once and for
// every row in evaluation; columns are found in the dataset description's list and
// cells in the row's ordered map.
#include "core/data/operations/filter.hpp"

#include <utility>
#include <vector>

#include "core/data/model/number.hpp"
#include "core/json/record.hpp"
#include "core/support/result.hpp"

namespace lumaro::data::operations {
namespace {

// Walks a filter's JSON tree twice over its life: one recursive function checks its form against
// the columns, another evaluates it on a row. Both pass depth by value and the node counter by
// reference, so sibling subtrees add to one total and the caller must zero the counter before each
// walk. Evaluation reads the same raw JSON again, so it repeats the limit, term and operator
// checks. A leaf resolves its column by identity, then the row's cell, and comparisons end in the
// shared ordering of two cell values. Failures travel up as errors, apart from the Truth result.
constexpr std::size_t kMaxDepth = 8;
constexpr std::size_t kMaxNodes = 64;
constexpr std::size_t kMaxTerms = 8;
constexpr std::size_t kMaxIds = 256;

// The message is copied into the error, while the code is handed on as a view; callers here pass
// literals for it.
std::unexpected<MathError> refuse(std::string_view code, std::string_view message) {
  return std::unexpected(MathError{code, std::string(message)});
}
std::unexpected<MathError> filter_limit() {
  return refuse("filter_limit", "Keep filters within eight levels and 64 nodes.");
}
std::unexpected<MathError> invalid(std::string_view message) { return refuse("invalid_filter", message); }
std::unexpected<MathError> missing_column() {
  return refuse("missing_column", "Choose a column in this captured schema.");
}

// A non-object node and an absent member both give nullptr, so callers test once. The pointer aims
// into `node` and lasts no longer than it.
const json::Value* member(const json::Value& node, std::string_view name) {
  if (!node.is_object()) return nullptr;
  auto found = node.find(name);
  return found == node.end() ? nullptr : &*found;
}

// Stands in for an absent "term". The static object gives the recursive call something to refer
// to: {"kind":"not"} recurses into null, where reading "kind" fails with "Choose kind."
const json::Value& null_value() {
  static const json::Value null;
  return null;
}

// The array of "all"/"any" when it has 2 to 8 terms.
const json::Value* terms(const json::Value& node) {
  const json::Value* list = member(node, "terms");
  if (list == nullptr || !list->is_array() || list->size() < 2 || list->size() > kMaxTerms) return nullptr;
  return list;
}

// A value the reader rejects becomes nullopt just like an absent one; its own error is dropped and
// callers answer with "invalid_filter".
std::optional<CellValue> typed_value(const json::Value& node) {
  const json::Value* value = member(node, "typedValue");
  if (value == nullptr) return std::nullopt;
  auto read = json::from_value<CellValue>(*value);
  if (!read) return std::nullopt;
  return std::move(*read);
}

bool declared(const Column& column, std::string_view id) {
  for (const Level& level : column.categoryLevels)
    if (level.id == id) return true;
  return false;
}

// Text falls through to false, so validation refuses "compare" on a text column. A missing or
// invalid typed value fits no kind either. For categories the alternative is tested before
// std::get, which would throw on another one.
bool fits(const Column& column, const CellValue& value) {
  switch (column.kind) {
    case ColumnKind::Numeric: return std::holds_alternative<CellValue::Numeric>(value);
    case ColumnKind::Boolean: return std::holds_alternative<CellValue::Boolean>(value);
    case ColumnKind::Categorical:
      return std::holds_alternative<CellValue::Categorical>(value) &&
             declared(column, std::get<CellValue::Categorical>(value).value);
    case ColumnKind::Text: break;
  }
  return false;
}

bool known_op(std::string_view op) {
  return op == "eq" || op == "ne" || op == "lt" || op == "le" || op == "gt" || op == "ge";
}

// An absent "columnId" fails as "Choose columnId.", an unknown one as "missing_column". The
// pointer aims into `specification.columns` and dangles if that list is changed.
core::Result<const Column*> column_of(const Specification& specification, const json::Value& node) {
  std::string id = LUMARO_TRY(field(node, "columnId"));
  for (const Column& column : specification.columns)
    if (column.id == id) return &column;
  return missing_column();
}

std::partial_ordering bytes(std::string_view a, std::string_view b) {
  // Unsigned byte order: the first differing byte decides, a proper prefix is less.
  const int c = a.compare(b);
  // Only the sign of `c` has a meaning, so its size is never used.
  return c < 0 ? std::partial_ordering::less : c > 0 ? std::partial_ordering::greater : std::partial_ordering::equivalent;
}

}  // namespace

core::Result<std::string> field(const json::Value& value, std::string_view name) {
  const json::Value* found = member(value, name);
  if (found == nullptr || !found->is_string())
    return refuse("invalid_analysis", "Choose " + std::string(name) + ".");
  return found->get<std::string>();
}

core::Result<void> validate_filter(const Specification& specification, const json::Value& filter, std::size_t depth,
                                   std::size_t& nodes) {
  // The node is counted before the test, so the 64th passes and the 65th is refused. Testing depth
  // before recursing further bounds the stack: in a chain of "not" nodes the one at depth 8
  // passes, the one at depth 9 does not.
  ++nodes;
  if (depth > kMaxDepth || nodes > kMaxNodes) return filter_limit();
  std::string kind = LUMARO_TRY(field(filter, "kind"));
  if (kind == "not") {
    const json::Value* term = member(filter, "term");
    return validate_filter(specification, term ? *term : null_value(), depth + 1, nodes);
  }
  if (kind == "all" || kind == "any") {
    const json::Value* list = terms(filter);
    if (list == nullptr) return invalid("Combine 2–8 terms.");
    // The first failing term ends the walk. An "all" of two leaves leaves the counter at 3.
    for (const json::Value& term : *list) LUMARO_CHECK(validate_filter(specification, term, depth + 1, nodes));
    return {};
  }
  if (kind == "rowIds") {
    const json::Value* ids = member(filter, "ids");
    // An empty array passes; evaluation then finds the row in no list and answers False.
    bool ok = ids != nullptr && ids->is_array() && ids->size() <= kMaxIds;
    if (ok)
      for (const json::Value& id : *ids) ok = ok && id.is_string();
    if (!ok) return invalid("Choose at most 256 row identities.");
    return {};
  }
  if (kind == "compare") {
    const Column* column = LUMARO_TRY(column_of(specification, filter));
    std::optional<CellValue> value = typed_value(filter);
    if (!value) return invalid("Supply a typed comparison value.");
    std::string op = LUMARO_TRY(field(filter, "op"));
    // An unknown operator also counts as ordering here; the test below refuses it through known_op
    // whatever the column's kind.
    const bool ordering = op != "eq" && op != "ne";
    if (!fits(*column, *value) || !known_op(op) || (ordering && column->kind != ColumnKind::Numeric))
      return invalid("Use comparisons supported by this column's reviewed type.");
    return {};
  }
  // These ask only about the state of the cell, so a column of any kind will do, Text included;
  // the lookup matters for its failure alone.
  if (kind == "isMissing" || kind == "isInvalid") {
    (void)LUMARO_TRY(column_of(specification, filter));
    return {};
  }
  if (kind == "inCategories") {
    const Column* column = LUMARO_TRY(column_of(specification, filter));
    const json::Value* ids = member(filter, "categoryIds");
    bool ok = column->kind == ColumnKind::Categorical && ids != nullptr && ids->is_array() && ids->size() <= kMaxIds;
    // `ok` guards the dereference of `ids`, and inside the loop is_string() comes before get_ref,
    // which throws on a value that is not a string.
    if (ok)
      for (const json::Value& id : *ids) ok = ok && id.is_string() && declared(*column, id.get_ref<const std::string&>());
    if (!ok) return invalid("Choose declared categories.");
    return {};
  }
  return invalid("Unknown filter form.");
}

core::Result<Truth> predicate(const Specification& specification, const Row& row, const json::Value& filter,
                              std::size_t depth, std::size_t& nodes, Budget& budget) {
  ++nodes;
  // Charged before the limit test, so a node refused for depth or count has already cost its
  // visit.
  LUMARO_CHECK(budget.data_visit(1));
  if (depth > kMaxDepth || nodes > kMaxNodes) return filter_limit();
  std::string kind = LUMARO_TRY(field(filter, "kind"));
  if (kind == "not") {
    const json::Value* term = member(filter, "term");
    Truth inner = LUMARO_TRY(predicate(specification, row, term ? *term : null_value(), depth + 1, nodes, budget));
    // Only the two decided values flip; Unknown and InvalidOperand pass through, so negating a
    // condition on a missing cell does not select the row.
    if (inner == Truth::True) return Truth::False;
    if (inner == Truth::False) return Truth::True;
    return inner;
  }
  if (kind == "all" || kind == "any") {
    const json::Value* list = terms(filter);
    if (list == nullptr) return invalid("Combine 2–8 terms.");
    const bool all = kind == "all";
    // A decisive term outranks a flagged one, and that an undecided one. "all" over Unknown,
    // InvalidOperand, False is False; without the False it is InvalidOperand. "any" over Unknown
    // and True is True.
    bool decisive = false, flagged = false, unknown = false;
    // No early exit on a decisive term: later terms are still evaluated, so their failures surface
    // and the visits charged do not depend on which term decides.
    for (const json::Value& term : *list) {
      Truth t = LUMARO_TRY(predicate(specification, row, term, depth + 1, nodes, budget));
      if (t == (all ? Truth::False : Truth::True)) decisive = true;
      if (t == Truth::InvalidOperand) flagged = true;
      if (t == Truth::Unknown) unknown = true;
    }
    if (decisive) return all ? Truth::False : Truth::True;
    if (flagged) return Truth::InvalidOperand;
    if (unknown) return Truth::Unknown;
    return all ? Truth::True : Truth::False;
  }
  if (kind == "rowIds") {
    const json::Value* ids = member(filter, "ids");
    if (ids == nullptr || !ids->is_array() || ids->size() > kMaxIds) return invalid("Choose up to 256 row identities.");
    for (const json::Value& id : *ids)
      if (id.is_string() && id.get_ref<const std::string&>() == row.id) return Truth::True;
    return Truth::False;
  }
  if (kind == "compare" || kind == "isMissing" || kind == "isInvalid" || kind == "inCategories") {
    const Column* column = LUMARO_TRY(column_of(specification, filter));
    auto cell = row.cells.find(column->id);
    // Validated rows hold every column; a row outside that contract is
    // treated as if the cell were missing.
    static const CellValue absent = CellValue::missing(model::kBlank);
    // Both branches are const lvalues of one type, so the reference binds without copying the
    // cell; `absent` is static and outlives the block.
    const CellValue& value = cell == row.cells.end() ? absent : cell->second.value;
    const bool is_missing = std::holds_alternative<CellValue::Missing>(value);
    const bool is_invalid = std::holds_alternative<CellValue::Invalid>(value);
    // Must precede the two returns below, or "isMissing" on a missing cell would answer Unknown
    // instead of True.
    if (kind == "isMissing") return is_missing ? Truth::True : Truth::False;
    if (kind == "isInvalid") return is_invalid ? Truth::True : Truth::False;
    if (is_missing) return Truth::Unknown;
    if (is_invalid) return Truth::InvalidOperand;
    if (kind == "inCategories") {
      if (column->kind != ColumnKind::Categorical) return invalid("Choose a categorical column.");
      const json::Value* ids = member(filter, "categoryIds");
      if (ids == nullptr || !ids->is_array() || ids->size() > kMaxIds)
        return invalid("Choose declared category identities.");
      // The whole list is checked before matching, so an undeclared identity is refused even after
      // one that matches, and get_ref in the second loop meets strings only.
      for (const json::Value& id : *ids)
        if (!id.is_string() || !declared(*column, id.get_ref<const std::string&>()))
          return invalid("Unknown category in filter.");
      if (const auto* category = std::get_if<CellValue::Categorical>(&value))
        for (const json::Value& id : *ids)
          if (id.get_ref<const std::string&>() == category->value) return Truth::True;
      return Truth::False;
    }
    std::optional<CellValue> right = typed_value(filter);
    if (!right) return invalid("Supply a typed comparison value.");
    const std::partial_ordering order = compare(value, *right);
    // Unordered means the cell and the typed value hold different alternatives, such as a number
    // against a Boolean. Past this point "ne" means a real difference, not a mismatch of types.
    if (order == std::partial_ordering::unordered) return invalid("Compare values of the same reviewed type.");
    std::string op = LUMARO_TRY(field(filter, "op"));
    const auto truth = [](bool holds) { return holds ? Truth::True : Truth::False; };
    if (op == "eq") return truth(order == 0);
    if (op == "ne") return truth(order != 0);
    // "eq" and "ne" have returned by now, so categories and Booleans get equality only, although
    // compare orders them too.
    if (column->kind != ColumnKind::Numeric) return invalid("Ordering is defined for numeric columns.");
    if (op == "lt") return truth(order < 0);
    if (op == "le") return truth(order <= 0);
    if (op == "gt") return truth(order > 0);
    if (op == "ge") return truth(order >= 0);
    return invalid("Unknown comparison operator.");
  }
  return invalid("Unknown filter form.");
}

// Equal indexes ensure that each std::get below finds its alternative. Two missing or two invalid
// cells share an index yet fall through to unordered: they are not equal to each other.
std::partial_ordering compare(const CellValue& left, const CellValue& right) {
  if (left.index() != right.index()) return std::partial_ordering::unordered;
  if (const auto* a = std::get_if<CellValue::Numeric>(&left)) {
    const Number& x = a->value;
    const Number& y = std::get<CellValue::Numeric>(right).value;
    // Needs only operator<: when neither number is below the other they are equivalent.
    return x < y ? std::partial_ordering::less : y < x ? std::partial_ordering::greater : std::partial_ordering::equivalent;
  }
  if (const auto* a = std::get_if<CellValue::Categorical>(&left))
    return bytes(a->value, std::get<CellValue::Categorical>(right).value);
  if (const auto* a = std::get_if<CellValue::Boolean>(&left))
    return a->value <=> std::get<CellValue::Boolean>(right).value;
  if (const auto* a = std::get_if<CellValue::Text>(&left)) return bytes(a->value, std::get<CellValue::Text>(right).value);
  return std::partial_ordering::unordered;
}

// The prefix keeps kinds apart: the category "true" gives "c:true", the Boolean "b:true", and the
// text "missing" gives "t:missing". The frequency table's key_into builds the "c:" and "b:" forms
// itself, so a change of format must be made in both.
std::string key(const CellValue& value) {
  // The case numbers are the positions of CellValue's alternatives; if those were reordered,
  // std::get would throw on the mismatch.
  switch (value.index()) {
    case 0: return "n:" + std::get<CellValue::Numeric>(value).value.text();
    case 1: return "c:" + std::get<CellValue::Categorical>(value).value;
    case 2: return std::get<CellValue::Boolean>(value).value ? "b:true" : "b:false";
    case 3: return "t:" + std::get<CellValue::Text>(value).value;
    case 4: return "missing";
    default: return "unsupported";
  }
}

}  // namespace lumaro::data::operations
