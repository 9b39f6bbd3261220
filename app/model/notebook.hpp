// The notebook header and its handwritten ink.
//
// Strokes, source revisions and candidates are kept by the store as their
// compact text, which it compares byte for byte (a stroke sent again must match
// the kept text), queries by JSON path ("$.surface.width", "$.latex") and hashes
// to recognise ink already recognised: the compact form is therefore fixed
// down to key order and number format.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/json/json.hpp"

namespace lumaro::json {
struct Record;
}

namespace lumaro::model {

struct Notebook {
  std::string id;
  std::string title;
  std::uint32_t schema_version = 16;
  std::uint64_t revision = 1;
  std::optional<std::string> current_math_revision_id;
  std::string updated_at;
  std::string notation;

  bool operator==(const Notebook&) const = default;
  static const json::Record& json_record();
};

struct Surface {
  double width = 0;
  double height = 0;

  bool operator==(const Surface&) const = default;
  static const json::Record& json_record();
};

struct Sample {
  double x = 0;
  double y = 0;
  double elapsed_ms = 0;
  double pressure = 0;

  bool operator==(const Sample&) const = default;
  static const json::Record& json_record();
};

struct Stroke {
  std::string id;
  Surface surface;
  std::string pointer_type;
  std::vector<Sample> samples;

  bool operator==(const Stroke&) const = default;
  static const json::Record& json_record();
};

struct SourceRevision {
  std::string id;
  std::optional<std::string> parent_id;
  std::vector<std::string> active_stroke_ids;

  bool operator==(const SourceRevision&) const = default;
  static const json::Record& json_record();
};

struct Candidate {
  std::string id;
  std::string source_revision_id;
  std::string latex;
  std::string status;
  std::optional<std::string> error;

  bool operator==(const Candidate&) const = default;
  static const json::Record& json_record();
};

}  // namespace lumaro::model
