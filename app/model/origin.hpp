// Where the text of a mathematical revision or of an expression draft came from.
//
// Stored as compact text beside every revision and inside every draft, and read
// back from there, so the reader is lenient where old rows may differ: unknown
// keys are skipped, and the tag-only kinds ignore whatever else their object
// holds. `candidateId` is the one optional member and is written as null, never
// left out.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/pages/passage.hpp"
#include "core/json/record.hpp"

namespace lumaro::model {

namespace input_origin {

// Typed by the learner.
struct Typed {
  static const json::Record& json_record();
  bool operator==(const Typed&) const = default;
};

// Recognised from handwriting.
struct Ink {
  std::string source_revision_id;
  std::optional<std::string> candidate_id;
  bool corrected = false;  // the learner edited the recognised text before accepting it
  static const json::Record& json_record();
  bool operator==(const Ink&) const = default;
};

// Read from photographed pages.
struct Pages {
  std::string collection_revision_id;
  std::vector<pages::PagePassage> passages;
  bool corrected = false;
  static const json::Record& json_record();
  bool operator==(const Pages&) const = default;
};

// A revision older than stored origins whose source can no longer be traced.
struct LegacyUnattributed {
  static const json::Record& json_record();
  bool operator==(const LegacyUnattributed&) const = default;
};

}  // namespace input_origin

struct InputOrigin
    : std::variant<input_origin::Typed, input_origin::Ink, input_origin::Pages, input_origin::LegacyUnattributed> {
  using Base =
      std::variant<input_origin::Typed, input_origin::Ink, input_origin::Pages, input_origin::LegacyUnattributed>;
  using Base::Base;
  using Typed = input_origin::Typed;
  using Ink = input_origin::Ink;
  using Pages = input_origin::Pages;
  using LegacyUnattributed = input_origin::LegacyUnattributed;

  static const json::Variant& json_variant();
  bool operator==(const InputOrigin&) const = default;
};

}  // namespace lumaro::model
