// The counting specification: the input record of every counting operation.
//
// A specification names its size parameters, its pools of members and the root
// of a construction tree (draws, multiset arrangements, products, tagged unions
// and constrained nodes) whose constrained nodes carry condition trees. The
// records are plain values that own everything below them, so copying one copies
// the whole tree; nothing points back to a parent.
//
// Reading checks the JSON shape only: texts are kept byte for byte, sizes stay
// decimal text inside a SizeRef, unknown keys and wrong JSON types are refused,
// and the positional form (an array of the fields in declaration order, the kind
// name first for a variant) is read too. Which values are admissible is decided
// by validation (validate.cpp). Two writers: a JSON value (keys in byte order)
// and compact text (keys in declaration order, "kind" first).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/failures/math_error.hpp"
#include "core/json/box.hpp"
#include "core/json/json.hpp"
#include "core/json/record.hpp"

namespace lumaro::counting {

using json::Box;

// ---- sizes -------------------------------------------------------------------

struct SizeLiteral {
  std::string value;  // decimal text, not interpreted when read
  static const json::Record& json_record();
  friend bool operator==(const SizeLiteral&, const SizeLiteral&) = default;
};
struct SizeParameter {
  std::string parameterId;
  static const json::Record& json_record();
  friend bool operator==(const SizeParameter&, const SizeParameter&) = default;
};
// A size: a literal count or a named parameter.
struct SizeRef : std::variant<SizeLiteral, SizeParameter> {
  using Base = std::variant<SizeLiteral, SizeParameter>;
  using Base::Base;
  using Literal = SizeLiteral;
  using Parameter = SizeParameter;
  static const json::Variant& json_variant();
  friend bool operator==(const SizeRef& a, const SizeRef& b) {
    return static_cast<const Base&>(a) == static_cast<const Base&>(b);
  }
};

// ---- parameters and pools -------------------------------------------------------

struct Parameter {
  std::string id;
  std::string name;
  static const json::Record& json_record();
  friend bool operator==(const Parameter&, const Parameter&) = default;
};

struct Member {
  std::string id;
  std::string label;
  static const json::Record& json_record();
  friend bool operator==(const Member&, const Member&) = default;
};

struct PoolNamed {
  std::string id;
  std::string name;
  std::vector<Member> members;
  static const json::Record& json_record();
  friend bool operator==(const PoolNamed&, const PoolNamed&) = default;
};
struct PoolIndexed {
  std::string id;
  std::string name;
  SizeRef size;
  static const json::Record& json_record();
  friend bool operator==(const PoolIndexed&, const PoolIndexed&) = default;
};
struct Pool : std::variant<PoolNamed, PoolIndexed> {
  using Base = std::variant<PoolNamed, PoolIndexed>;
  using Base::Base;
  using Named = PoolNamed;
  using Indexed = PoolIndexed;
  static const json::Variant& json_variant();
  const std::string& id() const;
  friend bool operator==(const Pool& a, const Pool& b) {
    return static_cast<const Base&>(a) == static_cast<const Base&>(b);
  }
};

// ---- conditions -------------------------------------------------------------

struct Predicate;

struct PredicateOccurrences {
  json::Value member;  // a member reference, any JSON value until validation
  std::string comparison;
  SizeRef bound;
  static const json::Record& json_record();
  friend bool operator==(const PredicateOccurrences&, const PredicateOccurrences&) = default;
};
struct PredicatePositionIs {
  std::uint32_t position = 0;
  json::Value member;
  static const json::Record& json_record();
  friend bool operator==(const PredicatePositionIs&, const PredicatePositionIs&) = default;
};
struct PredicateAll {
  std::vector<Predicate> terms;
  static const json::Record& json_record();
  friend bool operator==(const PredicateAll&, const PredicateAll&) = default;
};
struct PredicateAny {
  std::vector<Predicate> terms;
  static const json::Record& json_record();
  friend bool operator==(const PredicateAny&, const PredicateAny&) = default;
};
struct PredicateNot {
  Box<Predicate> term;
  static const json::Record& json_record();
  friend bool operator==(const PredicateNot&, const PredicateNot&) = default;
};

struct Predicate
    : std::variant<PredicateOccurrences, PredicatePositionIs, PredicateAll, PredicateAny, PredicateNot> {
  using Base = std::variant<PredicateOccurrences, PredicatePositionIs, PredicateAll, PredicateAny, PredicateNot>;
  using Base::Base;
  using Occurrences = PredicateOccurrences;
  using PositionIs = PredicatePositionIs;
  using All = PredicateAll;
  using Any = PredicateAny;
  using Not = PredicateNot;
  static const json::Variant& json_variant();
  friend bool operator==(const Predicate& a, const Predicate& b) {
    return static_cast<const Base&>(a) == static_cast<const Base&>(b);
  }
};

// ---- construction nodes ----------------------------------------------------

struct Choice;
struct Part;

struct Inventory {
  std::string id;
  std::string label;
  SizeRef multiplicity;
  static const json::Record& json_record();
  friend bool operator==(const Inventory&, const Inventory&) = default;
};

struct ChoiceDraw {
  std::string id;
  std::string poolId;
  SizeRef length;
  std::string order;       // "ordered" or "unordered" once validated
  std::string repetition;  // "allowed" or "forbidden" once validated
  std::optional<std::vector<std::string>> slotLabels;
  static const json::Record& json_record();
  friend bool operator==(const ChoiceDraw&, const ChoiceDraw&) = default;
};
struct ChoiceMultisetArrangement {
  std::string id;
  std::vector<Inventory> types;
  static const json::Record& json_record();
  friend bool operator==(const ChoiceMultisetArrangement&, const ChoiceMultisetArrangement&) = default;
};
struct ChoiceProduct {
  std::string id;
  std::vector<Part> parts;
  static const json::Record& json_record();
  friend bool operator==(const ChoiceProduct&, const ChoiceProduct&) = default;
};
struct ChoiceTaggedUnion {
  std::string id;
  std::vector<Part> alternatives;
  static const json::Record& json_record();
  friend bool operator==(const ChoiceTaggedUnion&, const ChoiceTaggedUnion&) = default;
};
struct ChoiceConstrained {
  std::string id;
  Box<Choice> base;
  Predicate predicate;
  static const json::Record& json_record();
  friend bool operator==(const ChoiceConstrained&, const ChoiceConstrained&) = default;
};

struct Choice : std::variant<ChoiceDraw, ChoiceMultisetArrangement, ChoiceProduct, ChoiceTaggedUnion,
                             ChoiceConstrained> {
  using Base =
      std::variant<ChoiceDraw, ChoiceMultisetArrangement, ChoiceProduct, ChoiceTaggedUnion, ChoiceConstrained>;
  using Base::Base;
  using Draw = ChoiceDraw;
  using MultisetArrangement = ChoiceMultisetArrangement;
  using Product = ChoiceProduct;
  using TaggedUnion = ChoiceTaggedUnion;
  using Constrained = ChoiceConstrained;

  const std::string& id() const;
  // A deep copy of the node and its whole subtree.
  Choice clone() const;

  // A draw may leave off its optional slot labels in the positional form, so a
  // node reads through its own codec rather than the plain variant one.
  static const json::Variant& description();
  void json_text(std::string& out) const;
  json::Value json_value() const;
  static json::Status json_read(const json::Value& v, Choice& into);
  friend bool operator==(const Choice& a, const Choice& b) {
    return static_cast<const Base&>(a) == static_cast<const Base&>(b);
  }
};

struct Part {
  std::string id;
  std::string label;
  Choice choice;
  static const json::Record& json_record();
  friend bool operator==(const Part&, const Part&) = default;
};

// ---- what is counted: the Specification record -----------------------------

class SizeCheck;

struct Specification {
  std::string kind;
  std::string name;
  std::vector<Parameter> parameters;
  std::vector<Pool> pools;
  Choice root;

  static const json::Record& json_record();
  friend bool operator==(const Specification&, const Specification&) = default;

  // A deep copy: the copy shares nothing with this specification.
  Specification clone() const { return *this; }

  // Whether this record is well formed (validate.cpp).
  core::Result<void> validate() const;
  // Whether a member label repeats within one pool, or a type label within one
  // arrangement.
  bool has_duplicate_labels() const;
  // The name as LaTeX text.
  std::string notation() const;
  // The test of one size against this specification's parameters.
  SizeCheck validate_predicate() const;
};

// Reads a whole specification, or says what is wrong with its shape.
json::Result<Specification> read_specification(const json::Value& value);
// Reads one node on its own.
json::Result<Choice> read_choice(const json::Value& value);
json::Value to_value(const Specification& spec);
std::string to_text(const Specification& spec);

}  // namespace lumaro::counting
