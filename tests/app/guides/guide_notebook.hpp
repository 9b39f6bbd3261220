// A real notebook for the guide profiles' tests: items are accepted through
// the service's own commands into a fresh store, and a guide's anchor is the
// view that the topic foundation captures from the store's snapshot, as the
// guided-case service captures it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "app/foundation/snapshot.hpp"
#include "app/guides/profile.hpp"
#include "app/guides/resolved.hpp"
#include "app/service/service.hpp"
#include "core/json/json.hpp"
#include "tests/support/service_fixture.hpp"

namespace lumaro::guides::testing {

// What a step or a case came to, as one text a test compares.
inline std::string described(const app::Result<GuideCase>& made) {
  return made ? std::string("case") : made.error().code + ": " + made.error().message;
}
inline std::string described(const GuideStep& step) {
  return step.status + (step.diagnostic ? " " + step.diagnostic->code + ": " + step.diagnostic->message : "");
}

class GuideNotebook {
 public:
  explicit GuideNotebook(const std::string& title) {
    service::Answer created =
        fixture.run("create_notebook", {{"commandId", "create"}, {"title", title}, {"notation", "en"}});
    if (!created) throw std::runtime_error("create_notebook: " + created.error().message);
    notebook = (*created)["notebook"]["id"];
    revision = (*created)["notebook"]["revision"].get<std::int64_t>();
  }

  // Runs one notebook command with `payload` on the current revision; answers
  // its answer.
  json::Value change(const std::string& command, json::Value payload) {
    service::Answer answer = fixture.run(command, {{"commandId", "c" + std::to_string(++commands)},
                                                   {"notebookId", notebook},
                                                   {"expectedRevision", revision},
                                                   {"payload", std::move(payload)}});
    if (!answer) throw std::runtime_error(command + ": " + answer.error().code + " " + answer.error().message);
    revision = (*answer)["notebook"]["revision"].get<std::int64_t>();
    if (const json::Value& changed = (*answer)["changes"]; changed.contains("mathDocument"))
      document = changed["mathDocument"]["document"]["id"];
    return std::move(*answer);
  }

  // Accepts one item through `command` (an accept_* command) with `payload`,
  // on the notebook's current document; answers the reference of the item it
  // added last.
  json::Value accept(const std::string& command, json::Value payload) {
    payload["baseDocumentId"] = document.empty() ? json::Value(nullptr) : json::Value(document);
    payload["mappingConfirmed"] = true;
    const json::Value answer = change(command, std::move(payload));
    return last_item(answer);
  }

  // Types `line` as the notebook's first draft and accepts its meaning as one
  // scalar item; answers the item's reference.
  json::Value accept_line(const std::string& line) {
    change("save_expression_draft", {{"expression", line}, {"baseDraftId", nullptr}});
    const json::Value prepared = change("prepare_math_items", json::Value::object());
    const json::Value answer = change(
        "accept_math_items", {{"batchId", prepared["changes"]["mathReviewBatchId"]},
                              {"baseDocumentId", document.empty() ? json::Value(nullptr) : json::Value(document)},
                              {"choices", {{{"mode", "acceptMeaning"}}}}});
    return last_item(answer);
  }

  // The notebook's mathematics as the store reads it for a topic run.
  foundation::Snapshot snapshot() {
    auto guard = fixture.service().store();
    if (!guard) throw std::runtime_error("store: " + guard.error().message);
    app::Result<foundation::Snapshot> read = (*guard)->foundation_snapshot({{"notebookId", notebook}});
    if (!read) throw std::runtime_error("foundation_snapshot: " + read.error().message);
    return std::move(*read);
  }

  // The anchor of a guide of `profile` about `item`, captured by `capture`.
  template <class Capture>
  GuideAnchor anchor(std::string profile, Capture&& capture, const json::Value& item) {
    app::Result<json::Value> view = capture(snapshot(), json::Value{{"notebookId", notebook}, {"item", item}});
    if (!view) throw std::runtime_error("capture: " + view.error().code + " " + view.error().message);
    return GuideAnchor{{std::move(profile), 1}, "math-revision", std::nullopt, "source-revision", std::move(*view)};
  }

  static json::Value last_item(const json::Value& answer) {
    const json::Value& last = answer["changes"]["mathDocument"]["document"]["items"].back();
    return json::Value{{"itemId", last["itemId"]}, {"versionId", last["versionId"]}};
  }

  lumaro::testing::ServiceFixture fixture;
  std::string notebook;
  std::string document;
  std::int64_t revision = 0;
  int commands = 0;
};

// A plan step (as JSON text) running `rule` on `cases` (JSON list items).
inline std::string plan_step(const std::string& id, const std::string& rule, const std::string& cases,
                             const std::string& arguments) {
  return R"({"id":")" + id + R"(","title":"Step )" + id + R"(","explanation":"","operation":{"ruleId":")" + rule +
         R"(","ruleVersion":1,"caseIds":[)" + cases + R"(],"arguments":)" + arguments + "}}";
}

inline std::string plan_text(const std::string& profile, const std::string& cases, const std::string& steps) {
  return R"({"version":1,"profile":{"id":")" + profile + R"(","version":1},"title":"Guide","cases":[)" + cases +
         R"(],"steps":[)" + steps + "]}";
}

inline StepProposal proposal(const std::string& rule, std::vector<std::string> cases, json::Value arguments,
                             std::uint32_t version = 1) {
  return StepProposal{"s", "Step", "", Operation{rule, version, std::move(cases), std::move(arguments)}};
}

inline GuidePlan plan_of(std::vector<StepProposal> steps) {
  GuidePlan plan;
  plan.version = 1;
  plan.steps = std::move(steps);
  return plan;
}

inline WorkBudget fresh_budget() { return WorkBudget(logic::Budget::default_(), algebra::Budget::default_()); }

}  // namespace lumaro::guides::testing
