/*
 * Checks a peer's JSON answer against a Shape, a tree of small tests, and says where and why it
 * does not fit. Each builder wraps a test that gives nothing for a value that fits and a
 * ShapeFault otherwise. The container shapes run their members' tests and pass a fault out through
 * inside(), so its path grows from the innermost value to the root. answer_fits() starts the walk
 * and hands the fault's text to peer_failed().
 */
#include "bench/support/peer_answer.hpp"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bench/support/peer.hpp"

namespace lumaro::bench {
namespace {

// A value as a fault names it, cut short: a peer's text may be long.
std::string described(const json::Value& value) {
  constexpr std::size_t kMost = 40;
  // Counts the bytes of the written JSON, quotes included: 41 bytes become the first 40 and "...".
  const auto cut = [](std::string text) { return text.size() > kMost ? text.substr(0, kMost) + "..." : text; };
  if (value.is_string()) return "the text " + cut(json::write(value));
  // Asked before is_number(), which holds for integers too.
  if (value.is_number_integer()) return "the integer " + cut(json::write(value));
  if (value.is_number()) return "the number " + cut(json::write(value));
  if (value.is_boolean()) return value.get<bool>() ? "true" : "false";
  if (value.is_null()) return "null";
  if (value.is_array()) return "a list of " + std::to_string(value.size());
  return "an object";
}

// Path and case name start out empty. An empty path means the tested value itself; the shapes
// around it add their steps and names.
std::optional<ShapeFault> misplaced(const json::Value& value, const std::string& wanted) {
  return ShapeFault{{}, {}, described(value) + " where " + wanted + " belongs"};
}

// `fault` of the member at `step` of the value around it.
ShapeFault inside(ShapeFault fault, std::string_view step) {
  std::string escaped;
  // Escapes as a JSON Pointer does, so that a slash within a key is not read as a step: "a/b~c"
  // becomes "a~1b~0c".
  for (const char c : step) escaped += c == '~' ? std::string("~0") : c == '/' ? std::string("~1") : std::string(1, c);
  // The outer step goes in front: a fault at "/2" inside "roots" ends up at "/roots/2".
  fault.at = "/" + escaped + fault.at;
  return fault;
}

// The type test comes as a pointer to a member function, so one body serves the plain kinds. The
// lambda holds its own copy of wanted, as it outlives this call.
Shape kind(std::string wanted, bool (json::Value::*is)() const noexcept) {
  return Shape(wanted, [is, wanted](const json::Value& value) -> std::optional<ShapeFault> {
    if ((value.*is)()) return std::nullopt;
    return misplaced(value, wanted);
  });
}

}  // namespace

// Both parts sit behind shared pointers to const, so a Shape captured by another's test shares its
// tree instead of copying it.
Shape::Shape(std::string wanted, Test test)
    : wanted_(std::make_shared<const std::string>(std::move(wanted))),
      test_(std::make_shared<const Test>(std::move(test))) {}

namespace shape {

Shape integer() { return kind("an integer", &json::Value::is_number_integer); }
Shape number() { return kind("a number", &json::Value::is_number); }
Shape text() { return kind("a text", &json::Value::is_string); }
Shape boolean() { return kind("true or false", &json::Value::is_boolean); }
Shape null() { return kind("null", &json::Value::is_null); }
Shape any() {
  return Shape("anything", [](const json::Value&) { return std::optional<ShapeFault>(); });
}

Shape text_that(std::string wanted, std::function<bool(std::string_view)> read) {
  return Shape(wanted, [wanted, read = std::move(read)](const json::Value& value) -> std::optional<ShapeFault> {
    // read is called for strings only; a value of another type and a text it refuses give the same
    // kind of fault.
    if (value.is_string() && read(value.get_ref<const std::string&>())) return std::nullopt;
    return misplaced(value, wanted);
  });
}

// Passes when one of the two does. When both refuse, an inner fault of first comes before one of
// second: or_null(list(integer())) given [1, "x"] points at /1, but given 5 it says that "a list
// or null" belongs there.
Shape either(Shape first, Shape second) {
  std::string wanted = first.wanted() + " or " + second.wanted();
  return Shape(wanted, [first, second, wanted](const json::Value& value) -> std::optional<ShapeFault> {
    const auto one = first.fault(value);
    if (!one) return std::nullopt;
    const auto other = second.fault(value);
    if (!other) return std::nullopt;
    // A fault deeper in the value says more than that the whole is neither.
    if (!one->at.empty()) return one;
    if (!other->at.empty()) return other;
    return misplaced(value, wanted);
  });
}

Shape or_null(Shape each) { return either(std::move(each), null()); }

// Stops at the first element that does not fit; an empty list passes whatever each asks.
Shape list(Shape each) {
  return Shape("a list", [each](const json::Value& value) -> std::optional<ShapeFault> {
    if (!value.is_array()) return misplaced(value, "a list");
    for (std::size_t i = 0; i < value.size(); ++i)
      if (auto fault = each.fault(value[i])) return inside(std::move(*fault), std::to_string(i));
    return std::nullopt;
  });
}

Shape tuple(std::vector<Shape> members) {
  // Worked out before members is moved into the lambda, which leaves nothing to count here.
  const std::string wanted = "a list of " + std::to_string(members.size());
  return Shape(wanted, [members = std::move(members), wanted](const json::Value& value) -> std::optional<ShapeFault> {
    // The length is settled first, so that each index below exists in value.
    if (!value.is_array() || value.size() != members.size()) return misplaced(value, wanted);
    for (std::size_t i = 0; i < members.size(); ++i)
      if (auto fault = members[i].fault(value[i])) return inside(std::move(*fault), std::to_string(i));
    return std::nullopt;
  });
}

// Keys are tested in the order given, and a key of the value that is not among them passes
// unnoticed.
Shape object(std::vector<std::pair<std::string, Shape>> keys) {
  return Shape("an object", [keys = std::move(keys)](const json::Value& value) -> std::optional<ShapeFault> {
    if (!value.is_object()) return misplaced(value, "an object");
    for (const auto& [key, each] : keys) {
      const auto found = value.find(key);
      // A missing key goes through inside() as well, so the path names the key that was looked
      // for.
      if (found == value.end()) return inside(ShapeFault{{}, {}, "nothing where " + each.wanted() + " belongs"}, key);
      if (auto fault = each.fault(*found)) return inside(std::move(*fault), key);
    }
    return std::nullopt;
  });
}

Shape map(Shape each) {
  return Shape("an object", [each](const json::Value& value) -> std::optional<ShapeFault> {
    if (!value.is_object()) return misplaced(value, "an object");
    for (const auto& [key, member] : value.items())
      if (auto fault = each.fault(member)) {
        // Outer names go in front: a fault under "b" in a map under "a" is named "a b".
        fault->case_name = fault->case_name.empty() ? key : key + " " + fault->case_name;
        return inside(std::move(*fault), key);
      }
    return std::nullopt;
  });
}

// Answers are matched to names by position, so the count is checked before any answer is.
Shape cases(std::vector<std::string> names, Shape each) {
  const std::string wanted = "a list of " + std::to_string(names.size()) + " answers";
  return Shape(wanted, [names = std::move(names), each, wanted](const json::Value& value) -> std::optional<ShapeFault> {
    if (!value.is_array()) return misplaced(value, wanted);
    const auto counted_as = [](std::size_t n, const char* one) {
      return std::to_string(n) + " " + one + (n == 1 ? "" : "s");
    };
    const std::string counted = counted_as(value.size(), "answer") + " for " + counted_as(names.size(), "case");
    // The first case without an answer is the one at value.size(): 2 answers for 3 cases name
    // names[2], with "no answer (2 answers for 3 cases)".
    if (value.size() < names.size()) return ShapeFault{names[value.size()], {}, "no answer (" + counted + ")"};
    // An answer too many belongs to no case, so the fault is placed after the last name, or left
    // unnamed when there are no cases.
    if (value.size() > names.size())
      return ShapeFault{names.empty() ? std::string() : "after " + names.back(), {}, counted};
    for (std::size_t i = 0; i < names.size(); ++i)
      if (auto fault = each.fault(value[i])) {
        fault->case_name = fault->case_name.empty() ? names[i] : names[i] + " " + fault->case_name;
        return inside(std::move(*fault), std::to_string(i));
      }
    return std::nullopt;
  });
}

// Names the cases by their index, as the path does: the noun "model" with a count of 2 gives
// "model 0" and "model 1".
Shape cases(std::size_t count, std::string_view noun, Shape each) {
  std::vector<std::string> names;
  names.reserve(count);
  for (std::size_t i = 0; i < count; ++i) names.push_back(std::string(noun) + " " + std::to_string(i));
  return cases(std::move(names), std::move(each));
}

}  // namespace shape

// Puts the parts together as in "answered out of form at /3 (model 3): null where a number
// belongs".
std::string fault_text(const ShapeFault& fault) {
  std::string text = "answered out of form at " + (fault.at.empty() ? std::string("the top") : fault.at);
  if (!fault.case_name.empty()) text += " (" + fault.case_name + ")";
  return text + ": " + fault.what;
}

bool answer_fits(std::string_view peer, const json::Value& answer, const Shape& shape, std::string_view for_case) {
  auto fault = shape.fault(answer);
  if (!fault) return true;
  // for_case only fills a gap: a name set by cases() or map() is closer to the fault and stays.
  if (fault->case_name.empty()) fault->case_name = std::string(for_case);
  return peer_failed(peer, fault_text(*fault));
}

}  // namespace lumaro::bench
