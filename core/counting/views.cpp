/*
 * Answers claim, tree and group requests as JSON records built from a resolved node, with
 * traversal supplying membership, ranking and encoding, and count and primitive_count supplying
 * the numbers. A claim is weighed against what could be counted within the limits, so its verdict
 * is "established", "refuted" or "unavailable". The paged lists work alike: a row is built,
 * written out to measure its bytes and kept only if it fits, so the cursor names the first entry
 * not yet shown. For groups, arrangement turns one selection into a primitive whose outcomes are
 * the orders of that selection, which is then counted and unranked like any other. Broken requests
 * are refused with "invalid_counting", and failures of the helpers are passed on to the caller.
 */
#include "core/counting/views.hpp"

#include <algorithm>
#include <set>

#include "core/counting/counts.hpp"
#include "core/counting/inputs.hpp"
#include "core/counting/traversal.hpp"
#include "core/support/result.hpp"

namespace lumaro::counting::views {
namespace {

// Measured on the compact text of the whole claim, before any part of it is read.
constexpr std::size_t kClaimBytes = 32'768;
constexpr std::size_t kMaxClaimOutcomes = 256;
// Upper bound handed to traversal::rows for one page of children.
constexpr std::uint64_t kMaxTreeRows = 64;
constexpr std::uint64_t kMaxChildOffset = 1'000'000;
constexpr std::uint64_t kMaxGroupRows = 64;
constexpr std::uint64_t kMaxMemberRows = 64;
// Largest ordered space that groups lists whole; a larger one shows only the selected group's
// rows.
constexpr std::uint64_t kMaxProjection = 64;
// Applies to each list of a groups answer separately, since groups, members and projection keep
// their own byte sums.
constexpr std::size_t kListBytes = 51'200;

// Gives every refusal of these views the same code; only the message differs.
std::unexpected<MathError> refuse(std::string_view message) {
  return std::unexpected(MathError{"invalid_counting", std::string(message)});
}

// Null when the value is not an object or lacks the member, so lookups on an absent claim need no
// test of their own. A member that is present with a JSON null still gives a pointer. The pointer
// leads into `object`, which must outlive it unchanged.
const json::Value* key(const json::Value& object, std::string_view name) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(name);
  return it == object.end() ? nullptr : &*it;
}

bool text_equals(const json::Value* v, std::string_view text) {
  return v != nullptr && v->is_string() && v->get_ref<const std::string&>() == text;
}

// The view points into the record's own string, so the record must stay in place while the status
// is compared. An absent or non-text status gives an empty view, which matches neither "exact" nor
// "partial" and so falls to the last branch of the callers.
std::string_view status_of(const json::Value& record) {
  const json::Value* status = key(record, "status");
  if (status == nullptr || !status->is_string()) return {};
  return status->get_ref<const std::string&>();
}

// The value of an exact record, or the matchedSoFar of a partial one, read
// with `integer`.
core::Result<BigUint> record_number(const json::Value& record, std::string_view name) {
  const json::Value* v = key(record, name);
  return integer(v != nullptr && v->is_string() ? std::string_view(v->get_ref<const std::string&>()) : "");
}

}  // namespace

// ---- claims -------------------------------------------------------------------

core::Result<json::Value> claim(const Resolved& root, const json::Value& request, algebra::Budget& budget) {
  const json::Value* given = key(request, "claim");
  // An absent claim becomes null and is then refused below for its missing kind, by the same path
  // as a malformed one.
  const json::Value stated = given != nullptr ? *given : json::Value(nullptr);
  if (json::write(stated).size() > kClaimBytes) return refuse("Keep the claim within 32 KiB.");
  const json::Value* node_id = key(stated, "nodeId");
  // Without a text nodeId the claim is about the root; an id that names no node is refused rather
  // than replaced by the root.
  const Resolved* node = root.find(node_id != nullptr && node_id->is_string()
                                       ? std::string_view(node_id->get_ref<const std::string&>())
                                       : std::string_view(root.id));
  if (node == nullptr) return refuse("Choose a captured constructor.");
  const json::Value* kind = key(stated, "kind");
  std::string_view verdict;
  json::Value evidence;
  if (text_equals(kind, "count")) {
    const json::Value* value = key(stated, "value");
    if (value == nullptr || !value->is_string()) return refuse("Supply the proposed count.");
    const BigUint proposed = LUMARO_TRY(integer(value->get_ref<const std::string&>()));
    evidence = LUMARO_TRY(count(*node, budget));
    const std::string_view status = status_of(evidence);
    if (status == "exact") {
      // An exact count settles the claim either way. Comparing with decimal(proposed) puts the
      // learner's number in the same written form as the counted value.
      verdict = text_equals(key(evidence, "value"), decimal(proposed)) ? "established" : "refuted";
    } else if (status == "partial") {
      const BigUint so_far = LUMARO_TRY(record_number(evidence, "matchedSoFar"));
      // A partial count is only a lower bound, so it can refute but never establish. With 12
      // matched so far, a proposed 10 is refuted, while a proposed 12 stays unavailable because
      // more matches may follow.
      verdict = so_far > proposed ? "refuted" : "unavailable";
    } else {
      verdict = "unavailable";
    }
  } else if (text_equals(kind, "membership")) {
    const json::Value* holds = key(stated, "holds");
    if (holds == nullptr || !holds->is_boolean()) return refuse("State whether membership is claimed.");
    const json::Value* outcome = key(stated, "outcome");
    const json::Value claimed = outcome != nullptr ? *outcome : json::Value(nullptr);
    const bool inside = LUMARO_TRY(traversal::member(*node, claimed, budget));
    // The claim may also deny membership: holds = false for an outcome outside the space gives
    // false == false, which is established.
    verdict = inside == holds->get<bool>() ? "established" : "refuted";
    evidence = json::Value{{"holds", inside}, {"outcome", claimed}};
  } else if (text_equals(kind, "outcomeList")) {
    const json::Value* outcomes = key(stated, "outcomes");
    if (outcomes == nullptr || !outcomes->is_array() || outcomes->size() > kMaxClaimOutcomes)
      return refuse("Supply at most 256 proposed outcomes.");
    const json::Value* meaning = key(stated, "meaning");
    const bool sample = text_equals(meaning, "sample");
    if (!sample && !text_equals(meaning, "complete")) return refuse("Choose sample or complete list.");
    // Compact texts of the outcomes met so far; two rows are duplicates when their texts are
    // equal.
    std::set<std::string> seen;
    std::optional<json::Value> failing;
    for (std::size_t row = 0; row < outcomes->size(); ++row) {
      const json::Value& outcome = (*outcomes)[row];
      const bool inside = LUMARO_TRY(traversal::member(*node, outcome, budget));
      // The text is inserted before membership is looked at, so a repeated outcome is reported as
      // a duplicate even when it is not a member either. The loop runs through all rows, and a
      // later failing row replaces an earlier one in the evidence.
      if (!seen.insert(json::write(outcome)).second)
        failing = json::Value{{"reason", "duplicate"}, {"row", row}};
      else if (!inside)
        failing = json::Value{{"reason", "notMember"}, {"row", row}};
    }
    const std::uint64_t listed = outcomes->size();
    if (failing) {
      verdict = "refuted";
      evidence = std::move(*failing);
    } else if (sample) {
      // A sample claims only that its rows are distinct members, which the loop has just shown, so
      // no count is needed.
      verdict = "established";
      evidence = json::Value{{"distinctMembers", listed}, {"extent", "sample"}};
    } else {
      // The rows are distinct members by now, so the list is complete exactly when its length
      // equals the count: 6 rows of a space of 6 leave nothing out, 5 rows miss one.
      evidence = LUMARO_TRY(count(*node, budget));
      const std::string_view status = status_of(evidence);
      if (status == "exact") {
        const json::Value* value = key(evidence, "value");
        // Stays empty when the total does not fit a 64-bit word. Such a total cannot equal a list
        // of at most 256 rows, so the claim is then refuted.
        std::optional<std::uint64_t> total;
        if (value != nullptr && value->is_string()) {
          const auto read = integer(value->get_ref<const std::string&>());
          if (read) total = word(*read);
        }
        verdict = total && *total == listed ? "established" : "refuted";
      } else if (status == "partial") {
        const BigUint so_far = LUMARO_TRY(record_number(evidence, "matchedSoFar"));
        // More matches than listed rows prove that something is missing; otherwise the unfinished
        // count leaves the question open.
        verdict = so_far > big(listed) ? "refuted" : "unavailable";
      } else {
        verdict = "unavailable";
      }
    }
  } else {
    return refuse("Choose a count, membership or outcome-list claim.");
  }
  return json::Value{{"checkerVersion", 1},
                     {"claim", stated},
                     {"evidence", std::move(evidence)},
                     {"kind", "claim"},
                     {"outcome", std::string(verdict)}};
}

// ---- the tree view -----------------------------------------------------------------

core::Result<json::Value> tree(const Resolved& node, const json::Value& request, algebra::Budget& budget) {
  if (node.kind != Resolved::Kind::Primitive && node.kind != Resolved::Kind::Constrained)
    return refuse("Choose a primitive construction to explore its branches.");
  // For a constrained node the tree walks the primitive under the condition, and the answer says
  // so in "baseOnly".
  const bool base_only = node.kind == Resolved::Kind::Constrained;
  const Primitive& p = node.base_primitive();
  const json::Value* given = key(request, "prefix");
  // No prefix in the request means the empty one, the root of the tree.
  Outcome prefix = LUMARO_TRY(traversal::decode(p, given != nullptr ? *given : json::Value::array()));
  if (!valid_prefix(p, prefix)) return refuse("Choose a feasible prefix.");
  const BigUint start = LUMARO_TRY(traversal::offset(request, "offset"));
  if (start > kMaxChildOffset) return refuse("Choose a child offset within the pool.");
  // The bound just tested keeps the offset far within 64 bits, so word has a value to unwrap here.
  std::uint64_t at = *word(start);
  const std::uint64_t wanted = LUMARO_TRY(traversal::rows(request, kMaxTreeRows));
  json::Value rows = json::Value::array();
  std::size_t taken = 0;
  std::size_t bytes = 0;
  // `at` is a member index, not a row number: it also moves past children that are skipped, while
  // `taken` counts only rows kept. A prefix that already has k entries has no children, so the
  // loop does not start.
  while (at < p.n && taken < wanted && prefix.size() < p.k) {
    // The candidate child is pushed onto the shared prefix and must be popped on each path that
    // goes on, or the next child and the final answer would carry it.
    prefix.push_back(at);
    auto completions = primitive_count(p, prefix, counting_ceiling(), budget);
    if (!completions) return std::unexpected(std::move(completions).error());
    // No outcome begins with this child, so it gets no row and does not use up the page.
    if (*completions == 0) {
      prefix.pop_back();
      ++at;
      continue;
    }
    json::Value shown;
    // The number at hand counts outcomes of the base, before the condition, so it served to drop
    // empty branches but is not shown as the node's own.
    if (base_only)
      shown = json::Value{{"reason", "conditionRequiresTraversal"}, {"status", "unavailable"}};
    else if (*completions < counting_ceiling())
      shown = json::Value{{"status", "exact"}, {"value", decimal(*completions)}};
    else
      shown = json::Value{{"status", "limitExceeded"}};
    json::Value row{{"complete", prefix.size() == p.k},
                    {"completions", std::move(shown)},
                    {"member", p.member(at)},
                    {"prefix", traversal::encode(p, prefix)}};
    prefix.pop_back();
    const std::size_t length = json::write(row).size();
    // Leaves before `at` moves on, so the next page starts with the row that did not fit.
    if (bytes + length > traversal::kWindowBytes) break;
    rows.push_back(std::move(row));
    bytes += length;
    ++taken;
    ++at;
  }
  return json::Value{{"baseOnly", base_only},
                     {"complete", prefix.size() == p.k},
                     {"kind", "tree"},
                     {"nextCursor", at < p.n ? json::Value{{"offset", std::to_string(at)}} : json::Value(nullptr)},
                     {"prefix", traversal::encode(p, prefix)},
                     {"rows", std::move(rows)}};
}

// ---- order groups ------------------------------------------------------------------

Primitive arrangement(const Primitive& draw, std::span<const Index> selection) {
  // Runs of equal indices become one member with a multiplicity, so equal indices must be
  // adjacent, as in an ascending selection. [0, 0, 2] gives two members with multiplicities {2,
  // 1}, n = 2 and k = 3, and has 3!/2! = 3 orders.
  Primitive out;
  std::vector<std::uint64_t> multiplicities;
  for (std::size_t i = 0; i < selection.size(); ++i) {
    if (i > 0 && selection[i] == selection[i - 1]) {
      ++multiplicities.back();
      continue;
    }
    out.members.push_back(draw.member(selection[i]));
    multiplicities.push_back(1);
  }
  out.n = multiplicities.size();
  out.k = selection.size();
  out.multiplicities = std::move(multiplicities);
  out.ordered = true;
  out.repetition = true;
  return out;
}

// Compares the ordered and unordered readings of one draw and pages through the selections, the
// orders inside one of them and, for a small space, the whole mapping between the two. Constrained
// nodes are refused because a condition could keep some orders of a selection and drop others;
// arrangements are refused too.
core::Result<json::Value> groups(const Resolved& node, const json::Value& request, algebra::Budget& budget) {
  if (node.kind != Resolved::Kind::Primitive) return refuse("Grouping order applies to an unconstrained draw.");
  if (node.primitive.arrangement()) return refuse("Grouping order applies to a draw.");
  // Both nodes are copies of the same draw that differ only in the `ordered` flag, so member
  // indices mean the same in each and selections can pass from one to the other.
  Resolved ordered_node;
  ordered_node.id = node.id;
  ordered_node.primitive = node.primitive;
  ordered_node.primitive.ordered = true;
  Resolved unordered_node;
  unordered_node.id = node.id;
  unordered_node.primitive = node.primitive;
  unordered_node.primitive.ordered = false;
  const Primitive& ordered = ordered_node.primitive;
  const Primitive& unordered = unordered_node.primitive;
  json::Value ordered_total = LUMARO_TRY(count(ordered_node, budget));
  json::Value unordered_total = LUMARO_TRY(count(unordered_node, budget));

  const BigUint page = LUMARO_TRY(traversal::offset(request, "offset"));
  const std::uint64_t wanted = LUMARO_TRY(traversal::rows(request, kMaxGroupRows));
  BigUint r = page;
  bool exhausted = false;
  json::Value group_rows = json::Value::array();
  std::size_t bytes = 0;
  for (std::uint64_t i = 0; i < wanted; ++i) {
    // An empty result means that rank r lies past the last selection.
    const auto selection = LUMARO_TRY(traversal::unrank_primitive(unordered, r, budget));
    if (!selection) {
      exhausted = true;
      break;
    }
    const BigUint multiplicity =
        LUMARO_TRY(primitive_count(arrangement(ordered, *selection), {}, counting_ceiling(), budget));
    json::Value row{{"multiplicity", multiplicity < counting_ceiling()
                                         ? json::Value{{"status", "exact"}, {"value", decimal(multiplicity)}}
                                         : json::Value{{"status", "limitExceeded"}}},
                    {"outcome", traversal::encode(ordered, *selection)},
                    {"rank", decimal(r)}};
    const std::size_t length = json::write(row).size();
    if (bytes + length > kListBytes) break;
    group_rows.push_back(std::move(row));
    bytes += length;
    // Moves on only after the row is kept, so r ends as the rank of the first selection not shown
    // and becomes the next cursor.
    r += 1;
  }
  // A full page can end exactly on the last selection without meeting an empty result. With 6
  // selections, offset 4 and 2 rows wanted, r ends at 6 and the exact total shows that nothing is
  // left.
  if (status_of(unordered_total) == "exact") {
    const BigUint total = LUMARO_TRY(record_number(unordered_total, "value"));
    exhausted = r >= total;
  }

  // Without a groupRank the first selection of the page is the selected one.
  const BigUint group_rank = key(request, "groupRank") != nullptr ? LUMARO_TRY(traversal::offset(request, "groupRank")) : page;
  const auto selected = LUMARO_TRY(traversal::unrank_primitive(unordered, group_rank, budget));
  const BigUint member_offset = LUMARO_TRY(traversal::offset(request, "memberOffset"));
  json::Value member_rows = json::Value::array();
  json::Value next_member = nullptr;
  // A rank past the last selection selects nothing: the member list stays empty and
  // "selectedGroup" is null.
  if (selected) {
    const Primitive group = arrangement(ordered, *selected);
    const json::Value group_value = traversal::encode(ordered, *selected);
    BigUint m = member_offset;
    std::size_t used = 0;
    for (std::uint64_t i = 0; i < kMaxMemberRows; ++i) {
      const auto outcome = LUMARO_TRY(traversal::unrank_primitive(group, m, budget));
      if (!outcome) break;
      json::Value row{{"group", group_value}, {"outcome", traversal::encode(group, *outcome)}, {"rank", decimal(m)}};
      const std::size_t length = json::write(row).size();
      if (used + length > kListBytes) break;
      member_rows.push_back(std::move(row));
      used += length;
      m += 1;
    }
    // `left` is the group's count from its start, taken with a ceiling of m + 1, which is just
    // enough to tell whether an outcome of rank m exists. If it does, m is where the next member
    // page begins.
    const BigUint left = LUMARO_TRY(primitive_count(group, {}, m + 1, budget));
    if (left > m) next_member = decimal(m);
  }

  json::Value projection;
  std::string_view scope = "selectedGroup";
  // Set only when the ordered total has a value that fits a 64-bit word; otherwise the whole space
  // is not projected.
  std::optional<std::uint64_t> space;
  if (const json::Value* value = key(ordered_total, "value"); value != nullptr && value->is_string()) {
    if (const auto read = integer(value->get_ref<const std::string&>())) space = word(*read);
  }
  // The whole ordered space is shown only on the first page, when that page already holds all
  // groups, so that each projected outcome can point to a group in the same answer.
  if (page == 0 && exhausted && space && *space <= kMaxProjection) {
    scope = "orderedSpace";
    projection = json::Value::array();
    std::size_t used = 0;
    for (std::uint64_t i = 0; i < kMaxProjection; ++i) {
      const auto outcome = LUMARO_TRY(traversal::unrank_primitive(ordered, big(i), budget));
      if (!outcome) break;
      Outcome sorted = *outcome;
      // Sorting the indices gives the ascending selection that the outcome arranges: [2, 0]
      // belongs to group [0, 2].
      std::sort(sorted.begin(), sorted.end());
      json::Value row{{"group", traversal::encode(ordered, sorted)},
                      {"outcome", traversal::encode(ordered, *outcome)},
                      {"rank", std::to_string(i)}};
      const std::size_t length = json::write(row).size();
      if (used + length > kListBytes) break;
      projection.push_back(std::move(row));
      used += length;
    }
  } else {
    // Has to be a copy, because member_rows is itself moved into the answer below.
    projection = member_rows;
  }

  // Without repetition each selection of k members has k! orders, 6 for k = 3. With repetition the
  // sizes differ: for k = 2, [0, 0] has one order and [0, 1] has two, hence the two values of
  // "relation".
  return json::Value{
      {"checkerVersion", 1},
      {"exhausted", exhausted},
      {"groupRank", decimal(group_rank)},
      {"groups", std::move(group_rows)},
      {"kind", "groups"},
      {"length", std::to_string(ordered.k)},
      {"members", std::move(member_rows)},
      {"nextCursor", exhausted ? json::Value(nullptr) : json::Value{{"offset", decimal(r)}}},
      {"nextMemberOffset", std::move(next_member)},
      {"orderedTotal", std::move(ordered_total)},
      {"projection", std::move(projection)},
      {"projectionScope", std::string(scope)},
      {"relation", ordered.repetition ? "groupMultiplicity" : "uniformFactorial"},
      {"selectedGroup", selected ? traversal::encode(ordered, *selected) : json::Value(nullptr)},
      {"unorderedTotal", std::move(unordered_total)}};
}

}  // namespace lumaro::counting::views
