// A scratch notebook played by the test: it keeps the items it accepted and
// the working steps appended, and answers each question from the test's
// tables (keyed by item id, conclusion and, for checks, relation), so that a
// judge can be driven down each of its paths, including answers the real
// notebook gives only rarely (a step read back with another outcome, a
// notebook that is nearly full, a slip of a chosen kind).
#pragma once

#include <map>
#include <optional>
#include <set>
#include <tuple>
#include <string>
#include <vector>

#include "app/marker/engine.hpp"

namespace lumaro::service::marker::testing {

struct Sent {
  std::string name;
  json::Value args;
};

inline Answer refusal(std::string code) { return std::unexpected(model::AppError(std::move(code), "refused")); }

class FakeNotebook {
 public:
  // "check_identity": item id, conclusion, relation → the answer.
  std::map<std::tuple<std::string, std::string, std::string>, json::Value> checks;
  // "find_slip", "small_steps", "name_step": item id, conclusion → the result.
  std::map<std::pair<std::string, std::string>, json::Value> slips, chains, names;
  // "check_value": item id, the value as JSON text → the result (else a
  // fixed left 1, right 2, residual −1).
  std::map<std::pair<std::string, std::string>, json::Value> values;
  // Texts the review reads as no single meaning.
  std::set<std::string> unread;
  // The outcome every appended step is read back with (else the check's).
  std::optional<std::string> recorded;
  // Items held before the test's own ("i0", "i1", ...).
  std::vector<std::string> items;
  std::vector<std::string> steps;
  std::vector<Sent> sent;
  // Accepted texts by item id.
  std::map<std::string, std::string> texts;

  explicit FakeNotebook(std::size_t held = 0) {
    for (std::size_t i = 0; i < held; ++i) items.push_back("i" + std::to_string(i));
  }

  static json::Value item(const std::string& id) { return json::Value{{"itemId", id}, {"versionId", id + "v"}}; }

  void check(const std::string& id, const std::string& conclusion, const std::string& outcome,
             json::Value extra = json::Value::object(), const std::string& relation = "equivalent") {
    extra["outcome"] = outcome;
    checks[{id, conclusion, relation}] = std::move(extra);
  }

  json::Value view() const {
    json::Value list = json::Value::array();
    for (const std::string& id : items) list.push_back(item(id));
    json::Value step_ids = json::Value::array();
    for (const std::string& id : steps) step_ids.push_back(id);
    return json::Value{{"notebook", {{"id", "n1"}, {"revision", sent.size()}}},
                       {"draft", {{"id", "d1"}}},
                       {"mathDocument", {{"document", {{"id", "doc"}, {"items", list}, {"workingStepIds", step_ids}}}}},
                       {"mathReviewBatchId", "b1"}};
  }

  // The channel to this notebook.
  Send channel() {
    return [this](std::string name, json::Value args) { return answered(this, std::move(name), std::move(args)); };
  }

  Engine engine(const notation::Notation* row = &notation::Notation::portuguese()) {
    return Engine(channel(), row, view());
  }

  std::size_t count(std::string_view name, std::string_view operation = "") const {
    std::size_t n = 0;
    for (const Sent& s : sent)
      if (s.name == name && (operation.empty() || s.args["operation"]["id"] == operation)) ++n;
    return n;
  }
  // The conclusions of the "run_math_operation" questions of one operation.
  std::vector<std::string> asked(std::string_view operation) const {
    std::vector<std::string> out;
    for (const Sent& s : sent)
      if (s.name == "run_math_operation" && s.args["operation"]["id"] == operation)
        out.push_back(s.args["arguments"].value("conclusion", ""));
    return out;
  }
  std::vector<std::string> given() const {
    std::vector<std::string> out;
    for (const Sent& s : sent)
      if (s.name == "save_expression_draft") out.push_back(s.args["payload"]["expression"].get<std::string>());
    return out;
  }

 private:
  std::string draft_;
  std::vector<std::pair<json::Value, std::string>> appended_;  // each step's payload and the outcome it is read back with

  static Task<Answer> answered(FakeNotebook* notebook, std::string name, json::Value args) {
    notebook->sent.push_back({name, args});
    co_return notebook->respond(name, args);
  }

  static std::string id_of(const json::Value& item) { return item.value("itemId", ""); }

  Answer respond(const std::string& name, const json::Value& args) {
    if (name == "open_notebook" || name == "create_notebook") return view();
    if (name == "save_expression_draft") {
      draft_ = args["payload"]["expression"].get<std::string>();
      return json::Value::object();
    }
    if (name == "prepare_math_items") return json::Value::object();
    if (name == "review_math_items") {
      if (unread.contains(draft_)) return json::Value{{"items", {{{"diagnostic", {{"code", "interpretation_needed"}}}}}}};
      return json::Value{{"items", {{{"meaning", {{"payload", {{"kind", "relation"}}}}}}}},
                         {"batchId", "b1"},
                         {"baseDocumentId", "doc"}};
    }
    if (name == "accept_math_items") {
      const std::string id = "g" + std::to_string(items.size());
      items.push_back(id);
      texts[id] = draft_;
      return json::Value::object();
    }
    if (name == "append_working_step") {
      const json::Value& payload = args["payload"];
      const auto key = std::tuple{id_of(payload["item"]), payload["conclusion"].get<std::string>(),
                                  payload["relation"].get<std::string>()};
      const auto found = checks.find(key);
      const std::string outcome =
          recorded ? *recorded : found != checks.end() ? found->second.value("outcome", "") : std::string("unavailable");
      steps.push_back("w" + std::to_string(steps.size()));
      appended_.push_back({payload, outcome});
      return json::Value::object();
    }
    if (name == "read_working_step") {
      const std::size_t k = appended_.size() - 1;
      return json::Value{{"evidence", {{{"outcome", appended_[k].second}}}},
                         {"conclusion", {{"itemId", "c" + std::to_string(k)}, {"id", "c" + std::to_string(k) + "v"}}}};
    }
    if (name != "run_math_operation") return refusal("unknown_command");
    const std::string id = id_of(args["item"]);
    const std::string operation = args["operation"]["id"];
    const json::Value& arguments = args["arguments"];
    const std::string conclusion = arguments.value("conclusion", "");
    if (operation == "check_identity") {
      const auto found = checks.find({id, conclusion, arguments["relation"].get<std::string>()});
      return found != checks.end() ? found->second : json::Value{{"outcome", "unavailable"}};
    }
    const auto result = [&](const std::map<std::pair<std::string, std::string>, json::Value>& table) -> Answer {
      const auto found = table.find({id, conclusion});
      if (found == table.end()) return json::Value{{"result", nullptr}};
      return json::Value{{"result", found->second}};
    };
    if (operation == "find_slip") return result(slips);
    if (operation == "small_steps") return result(chains);
    if (operation == "name_step") return result(names);
    if (operation == "check_value") {
      if (const auto found = values.find({id, json::write(arguments["value"])}); found != values.end())
        return json::Value{{"result", found->second}};
      return json::Value{{"result", {{"left", 1}, {"right", 2}, {"residual", -1}, {"argument", arguments["value"]}}}};
    }
    if (operation == "expand") return json::Value{{"result", {{"notation", "2x+6"}}}};
    if (operation == "solve")
      return json::Value{{"result",
                          {{"set", "finite"},
                           {"targetSymbolId", "s:x"},
                           {"values", {{{"exact", {{"kind", "rational"}, {"value", "3"}}}}}}}}};
    return refusal("unknown_operation");
  }
};

// Runs a task whose awaits all complete at once (the fake never suspends).
template <class T>
T now(Task<T> task) {
  std::optional<T> out;
  start<T>(std::move(task), [&out](T value) { out.emplace(std::move(value)); });
  return std::move(*out);
}

}  // namespace lumaro::service::marker::testing
