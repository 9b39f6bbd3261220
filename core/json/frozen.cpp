/*
 * Flattens a JSON tree by a depth-first walk that puts each node before its children, and rebuilds
 * the tree by reading the nodes back in that order. A container records only how many children it
 * has, not where they are, so each child must be consumed fully before the next one begins. The
 * two recursive walks therefore have to match case by case: a change to what one appends needs the
 * same change in what the other reads. Thawing leaves the buffers as they are and can be repeated.
 */
#include "core/json/frozen.hpp"

#include <bit>
#include <cstring>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace lumaro::json {

namespace {

// A binary node with no subtype.
constexpr std::int64_t kNoSubtype = -1;

// The room a freeze starts with: most answers fit without growing.
constexpr std::size_t kFirstNodes = 256;
constexpr std::size_t kFirstBytes = 4096;

}  // namespace

Frozen::Frozen(const Value& value) {
  nodes_.reserve(kFirstNodes);
  texts_.reserve(kFirstBytes);
  freeze(value);
  // Kept for a while: no more room than the value takes.
  nodes_.shrink_to_fit();
  texts_.shrink_to_fit();
}

void Frozen::freeze(const Value& value) {
  using T = Value::value_t;
  // This reference holds only until the next append to `nodes_`, which may move the buffer, so the
  // container cases set the size before adding any child.
  Node& node = nodes_.emplace_back();
  node.type = value.type();
  switch (value.type()) {
    case T::null:
    case T::discarded: return;
    case T::boolean: node.payload = value.get_ref<const Value::boolean_t&>() ? 1 : 0; return;
    case T::number_integer:
      // The cast wraps modulo 2^64: -1 is stored as 18446744073709551615, and the cast back in
      // `thaw_at` restores it.
      node.payload = static_cast<std::uint64_t>(value.get_ref<const Value::number_integer_t&>());
      return;
    case T::number_unsigned: node.payload = value.get_ref<const Value::number_unsigned_t&>(); return;
    case T::number_float:
      node.payload = std::bit_cast<std::uint64_t>(value.get_ref<const Value::number_float_t&>());
      return;
    case T::string: {
      const auto& string = value.get_ref<const Value::string_t&>();
      node.size = string.size();
      node.payload = texts_.size();
      texts_.append(string);
      return;
    }
    case T::binary: {
      const auto& bytes = value.get_binary();
      node.size = bytes.size();
      node.payload = texts_.size();
      texts_.append(bytes.begin(), bytes.end());
      subtypes_.push_back(bytes.has_subtype() ? static_cast<std::int64_t>(bytes.subtype()) : kNoSubtype);
      return;
    }
    case T::array: {
      const auto& elements = value.get_ref<const Value::array_t&>();
      node.size = elements.size();
      for (const Value& element : elements) freeze(element);
      return;
    }
    case T::object: {
      const auto& members = value.get_ref<const Value::object_t&>();
      node.size = members.size();
      for (const auto& [key, member] : members) {
        // A key is a string node of its own, not counted in the object's size: {"a":1} takes three
        // nodes, with size 1 on the object.
        nodes_.push_back(Node{.type = T::string, .size = key.size(), .payload = texts_.size()});
        texts_.append(key);
        freeze(member);
      }
      return;
    }
  }
}

std::string Frozen::text_of(const Node& node) const {
  return std::string(texts_.data() + node.payload, node.size);
}

Value Frozen::thaw() const {
  // A default-constructed Frozen has no nodes and thaws to null.
  if (nodes_.empty()) return Value();
  std::size_t at = 0;
  return thaw_at(at);
}

Value Frozen::thaw_at(std::size_t& at) const {
  using T = Value::value_t;
  // Steps past this node at once, so that `at` stands at its first child, if it has one.
  const Node& node = nodes_[at++];
  switch (node.type) {
    case T::null: return Value();
    case T::discarded: return Value(T::discarded);
    case T::boolean: return Value(node.payload != 0);
    case T::number_integer: return Value(static_cast<Value::number_integer_t>(node.payload));
    case T::number_unsigned: return Value(static_cast<Value::number_unsigned_t>(node.payload));
    case T::number_float: return Value(std::bit_cast<double>(node.payload));
    case T::string: return Value(text_of(node));
    case T::binary: {
      // The binaries before this one, for its subtype.
      std::size_t place = 0;
      // `at` is already one past this node: for a binary at index 3 it is 4, and nodes 0 to 2 are
      // scanned.
      for (std::size_t i = 0; i + 1 < at; ++i)
        if (nodes_[i].type == T::binary) ++place;
      const auto* first = reinterpret_cast<const std::uint8_t*>(texts_.data() + node.payload);
      Value::binary_t::container_type bytes(first, first + node.size);
      return subtypes_[place] == kNoSubtype
                 ? Value::binary(std::move(bytes))
                 : Value::binary(std::move(bytes), static_cast<std::uint8_t>(subtypes_[place]));
    }
    case T::array: {
      Value value(T::array);
      auto& elements = value.get_ref<Value::array_t&>();
      elements.reserve(node.size);
      for (std::size_t i = 0; i < node.size; ++i) elements.push_back(thaw_at(at));
      return value;
    }
    case T::object: {
      Value value(T::object);
      auto& members = value.get_ref<Value::object_t&>();
      // The keys come in the map's own order: each goes in at the end.
      for (std::size_t i = 0; i < node.size; ++i) {
        // Read in a statement of its own, because `at` must be past the key before the member is
        // thawed and the order of call arguments is not fixed.
        std::string key = text_of(nodes_[at++]);
        members.emplace_hint(members.end(), std::move(key), thaw_at(at));
      }
      return value;
    }
  }
  return Value();
}

}  // namespace lumaro::json
