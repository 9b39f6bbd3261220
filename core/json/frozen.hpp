// A JSON value laid out flat, for keeping many values at little cost.
//
// A tree of Values takes an allocation for nearly every node, and freeing it
// walks every node again. A Frozen value holds the same nodes in two flat
// buffers (the nodes in document order, and their texts one after another),
// so that making one is a single walk with appends and freeing one is two
// frees, however large it is. `thaw` gives back a Value equal to the frozen
// one node for node: the same members in the same order, the same texts and
// each number of the same kind (signed, unsigned or float, bits and all).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/json/json.hpp"

namespace lumaro::json {

class Frozen {
 public:
  Frozen() = default;
  explicit Frozen(const Value& value);

  Value thaw() const;

 private:
  struct Node {
    Value::value_t type = Value::value_t::null;
    // An object's members, an array's elements, a text's or binary's bytes.
    std::size_t size = 0;
    // The number's bits, the boolean, or where the text begins in `texts_`.
    std::uint64_t payload = 0;
  };
  void freeze(const Value& value);
  Value thaw_at(std::size_t& at) const;
  std::string text_of(const Node& node) const;

  std::vector<Node> nodes_;
  std::string texts_;
  // A binary node's subtype, by the binary's place among the binary nodes.
  std::vector<std::int64_t> subtypes_;
};

}  // namespace lumaro::json
