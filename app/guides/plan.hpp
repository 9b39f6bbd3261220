// The guide plan: what the tutor proposes when a learner asks for a guided
// investigation, read once from the tutor's complete answer.
//
// The answer is untrusted text. It is read strictly (RFC 8259, nothing but
// white space after the value, no byte-order mark, no lone surrogate, at most
// 127 nested arrays and objects) and every record of the plan must be a JSON
// object with exactly its own keys, each once. Inside the free values (a
// case's `values`, an operation's `arguments`) anything JSON allows is taken,
// and a repeated key keeps its last value. Whether the plan makes sense (its
// version, its profile, its limits, its rules) is decided afterwards, by
// decoding; the reader only says whether the text is a plan at all, and its
// own explanation never leaves the framework.
//
// `ProfileId` and `Operation` also stand inside a resolved guide, where they
// are written in declaration order and read back from JSON values with the
// same refusal of unknown keys.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/record.hpp"

namespace lumaro::guides {

// A reference to a mathematical profile: its identifier and version.
struct ProfileId {
  std::string id;
  std::uint32_t version = 0;

  bool operator==(const ProfileId&) const = default;
  static const json::Record& json_record();
};

// The rule one step runs, on which cases, with which arguments.
struct Operation {
  std::string rule_id;
  std::uint32_t rule_version = 0;
  std::vector<std::string> case_ids;
  json::Value arguments;

  // The arguments compare as JSON values, telling 1 from 1.0.
  bool operator==(const Operation& other) const;
  static const json::Record& json_record();
};

// One proposed case beside the captured state: its identity and the values of
// the profile's case fields that differ from that state.
struct CaseProposal {
  std::string id;
  json::Value values;

  bool operator==(const CaseProposal& other) const;
  static const json::Record& json_record();
};

struct StepProposal {
  std::string id;
  std::string title;
  std::string explanation;  // the tutor's narrative; may hold LaTeX
  Operation operation;

  bool operator==(const StepProposal&) const = default;
  static const json::Record& json_record();
};

struct GuidePlan {
  std::uint32_t version = 0;
  ProfileId profile;
  std::string title;
  std::vector<CaseProposal> cases;
  std::vector<StepProposal> steps;

  bool operator==(const GuidePlan&) const = default;
  static const json::Record& json_record();
};

// The identity of the captured notebook state: every guide has this case, no
// plan declares it, and steps may name it.
inline constexpr std::string_view kCurrentCase = "current";

// Reads the tutor's whole answer as a plan. The failure's text is for
// developers only.
json::Result<GuidePlan> read_plan(std::string_view text);

}  // namespace lumaro::guides
