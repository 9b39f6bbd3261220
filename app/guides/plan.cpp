/*
 * Turns the answer text into a GuidePlan in two stages. read_plan() drives the JSON library's
 * event parser into PlanBuilder, which grows a json::Value tree and keeps a stack of the
 * containers still open, each tagged with the part of a plan it stands for. That tag decides
 * whether a repeated key is an error, which the finished tree could no longer show. Once the text
 * is accepted, from_value() maps the tree onto the structs through the json_record() tables, which
 * tie C++ members to their JSON keys.
 */
#include "app/guides/plan.hpp"

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace lumaro::guides {
namespace {

constexpr auto kRefuse = json::Unknown::Refuse;

// Where a value stands in a plan. The records refuse a repeated key; the free
// values (and anything misplaced, which the record reader refuses anyway)
// keep the last of repeated keys.
enum class Role : std::uint8_t { Free, Plan, Profile, CaseList, Case, StepList, Step, Operation };

bool is_record(Role role) {
  return role == Role::Plan || role == Role::Profile || role == Role::Case || role == Role::Step ||
         role == Role::Operation;
}

// A role is handed down only from a known parent: a key named "steps" inside a case's values has a
// Free parent, so it stays Free and may repeat keys.
Role member_role(Role record, std::string_view key) {
  if (record == Role::Plan) {
    if (key == "profile") return Role::Profile;
    if (key == "cases") return Role::CaseList;
    if (key == "steps") return Role::StepList;
  }
  if (record == Role::Step && key == "operation") return Role::Operation;
  return Role::Free;
}

Role element_role(Role list) {
  if (list == Role::CaseList) return Role::Case;
  if (list == Role::StepList) return Role::Step;
  return Role::Free;
}

// Builds the plan's JSON tree in one pass, refusing on the spot what no plan
// may hold: nesting beyond the limit, a repeated key of a record, a number
// beyond the range of a double.
class PlanBuilder final : public nlohmann::json_sax<json::Value> {
 public:
  explicit PlanBuilder(json::Value& root) : root_(root) {}

  bool null() override { return put(json::Value(nullptr)); }
  bool boolean(bool v) override { return put(json::Value(v)); }
  bool number_integer(number_integer_t v) override { return put(json::Value(v)); }
  bool number_unsigned(number_unsigned_t v) override { return put(json::Value(v)); }
  bool number_float(number_float_t v, const string_t&) override {
    if (!std::isfinite(v)) return refuse("number out of range", json::Fault::NumberOutOfRange);
    return put(json::Value(v));
  }
  bool string(string_t& v) override { return put(json::Value(std::move(v))); }
  bool binary(binary_t&) override { return refuse("binary values are not JSON"); }

  bool start_object(std::size_t) override { return open(json::Value::object()); }
  bool start_array(std::size_t) override { return open(json::Value::array()); }
  bool end_object() override { return close(); }
  bool end_array() override { return close(); }

  // Prepares the slot that the next value event fills. try_emplace leaves an existing entry in
  // place, so a failed insertion is how a repeat is noticed: for {"a":1,"a":2} in a free value
  // both keys yield the same slot, and 2 overwrites 1. The code reads it->first afterwards because
  // k may have been moved from.
  bool key(string_t& k) override {
    Frame& frame = stack_.back();
    auto [it, inserted] = frame.container->get_ref<json::Value::object_t&>().try_emplace(std::move(k));
    if (!inserted) {
      if (is_record(frame.role)) return refuse("duplicate key \"" + it->first + "\"", json::Fault::DuplicateKey);
      it->second = nullptr;  // the last value given wins
    }
    frame.slot = &it->second;
    frame.member = member_role(frame.role, it->first);
    return true;
  }

  // The fault is picked by searching the library's message text, so a change of wording there
  // would turn both special kinds into plain Syntax. The position counts what has been read, so 5
  // becomes the zero-based offset 4, and 0 stays 0 instead of wrapping around.
  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& ex) override {
    const std::string_view what = ex.what();
    const json::Fault fault = what.find("surrogate") != std::string_view::npos ? json::Fault::LoneSurrogate
                              : what.find("UTF-8") != std::string_view::npos   ? json::Fault::InvalidUtf8
                                                                               : json::Fault::Syntax;
    return refuse(std::string(what), fault, position > 0 ? position - 1 : 0);
  }

  json::Error error() const {
    return message_.empty() ? json::Error("invalid JSON text", json::Fault::Syntax) : json::Error(message_, fault_, at_);
  }

 private:
  struct Frame {
    json::Value* container;
    Role role;
    json::Value* slot = nullptr;  // where an object's next member goes
    Role member = Role::Free;     // the role of that member
  };

  // Keeps the first failure and ignores later ones. The false it returns is what makes the parser
  // stop, so callers pass it straight on.
  bool refuse(std::string message, json::Fault fault = json::Fault::Other, std::size_t at = 0) {
    if (message_.empty()) {
      message_ = std::move(message);
      fault_ = fault;
      at_ = at;
    }
    return false;
  }

  // Stores a value where the innermost open container expects it, or as the root when nothing is
  // open, and returns its address and role. The address of an open container stays valid because
  // its parent receives no further element or key until that container is closed.
  std::pair<json::Value*, Role> place(json::Value&& v) {
    if (stack_.empty()) {
      root_ = std::move(v);
      return {&root_, Role::Plan};
    }
    Frame& frame = stack_.back();
    if (frame.container->is_array()) {
      frame.container->push_back(std::move(v));
      return {&frame.container->back(), element_role(frame.role)};
    }
    *frame.slot = std::move(v);
    return {frame.slot, frame.member};
  }

  bool put(json::Value&& v) {
    place(std::move(v));
    return true;
  }

  bool open(json::Value&& container) {
    // The stack holds the enclosing containers, so its size is the depth before this one is added.
    // With the limit of 127, the 127th nested container sees 126 and is let in, and the 128th sees
    // 127 and is refused.
    if (stack_.size() >= static_cast<std::size_t>(json::kMaxDepth))
      return refuse("nesting deeper than 127 levels", json::Fault::TooDeep);
    // Placing has to come before pushing: place() looks at the parent on top of the stack, and the
    // new frame must point at the stored container, not at the moved-from argument.
    const auto [placed, role] = place(std::move(container));
    stack_.push_back(Frame{placed, role});
    return true;
  }

  bool close() {
    stack_.pop_back();
    return true;
  }

  json::Value& root_;
  std::vector<Frame> stack_;
  std::string message_;
  json::Fault fault_ = json::Fault::Other;
  std::size_t at_ = 0;
};

}  // namespace

const json::Record& ProfileId::json_record() {
  static const json::Field fields[] = {json::field<&ProfileId::id>("id"), json::field<&ProfileId::version>("version")};
  static const json::Record record{"ProfileId", fields, kRefuse, false};
  return record;
}

bool Operation::operator==(const Operation& other) const {
  return rule_id == other.rule_id && rule_version == other.rule_version && case_ids == other.case_ids &&
         json::equal(arguments, other.arguments);
}

const json::Record& Operation::json_record() {
  static const json::Field fields[] = {
      json::field<&Operation::rule_id>("ruleId"), json::field<&Operation::rule_version>("ruleVersion"),
      json::field<&Operation::case_ids>("caseIds"), json::field<&Operation::arguments>("arguments")};
  static const json::Record record{"Operation", fields, kRefuse, false};
  return record;
}

bool CaseProposal::operator==(const CaseProposal& other) const {
  return id == other.id && json::equal(values, other.values);
}

const json::Record& CaseProposal::json_record() {
  static const json::Field fields[] = {json::field<&CaseProposal::id>("id"),
                                       json::field<&CaseProposal::values>("values")};
  static const json::Record record{"CaseProposal", fields, kRefuse, false};
  return record;
}

const json::Record& StepProposal::json_record() {
  static const json::Field fields[] = {
      json::field<&StepProposal::id>("id"), json::field<&StepProposal::title>("title"),
      json::field<&StepProposal::explanation>("explanation"), json::field<&StepProposal::operation>("operation")};
  static const json::Record record{"StepProposal", fields, kRefuse, false};
  return record;
}

const json::Record& GuidePlan::json_record() {
  static const json::Field fields[] = {json::field<&GuidePlan::version>("version"),
                                       json::field<&GuidePlan::profile>("profile"),
                                       json::field<&GuidePlan::title>("title"),
                                       json::field<&GuidePlan::cases>("cases"),
                                       json::field<&GuidePlan::steps>("steps")};
  static const json::Record record{"GuidePlan", fields, kRefuse, false};
  return record;
}

json::Result<GuidePlan> read_plan(std::string_view text) {
  // The JSON library would skip a byte-order mark; a plan may not start with one.
  if (text.starts_with("\xEF\xBB\xBF")) return std::unexpected(json::Error("byte-order mark", json::Fault::Syntax));
  // The builder only borrows root and may leave a partial tree in it on failure, so root is read
  // only after the parse has succeeded.
  json::Value root;
  PlanBuilder builder(root);
  // Strict: the whole text is one value, with no comments.
  if (!json::Value::sax_parse(text.begin(), text.end(), &builder, nlohmann::json::input_format_t::json, true, false))
    return std::unexpected(builder.error());
  return json::from_value<GuidePlan>(root);
}

}  // namespace lumaro::guides
