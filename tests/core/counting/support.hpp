// Helpers of the counting engine's tests: specifications written as JSON text.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "core/budget/budget.hpp"
#include "core/counting/records.hpp"
#include "core/counting/resolve.hpp"
#include "core/json/json.hpp"
#include "tests/support/counted_budget.hpp"

namespace lumaro::counting::testing {

inline json::Value J(std::string_view text) {
  auto value = json::parse(text);
  EXPECT_TRUE(value.has_value()) << text;
  return value ? *value : json::Value();
}

// A specification of the given pools, root and parameters.
inline std::string space_text(std::string_view pools, std::string_view root, std::string_view parameters = "[]") {
  return std::string(R"({"kind":"countingInvestigation","name":"Space","parameters":)") + std::string(parameters) +
         R"(,"pools":)" + std::string(pools) + R"(,"root":)" + std::string(root) + "}";
}

inline Specification spec(std::string_view text) {
  auto read = read_specification(J(text));
  EXPECT_TRUE(read.has_value()) << (read ? "" : read.error().message) << "\n" << text;
  return read ? *read : Specification{};
}

inline Specification space(std::string_view pools, std::string_view root, std::string_view parameters = "[]") {
  return spec(space_text(pools, root, parameters));
}

// Pool "p" of members m0 ... m{n-1} with labels L0 ...
inline std::string named_pool(int n, std::string_view id = "p") {
  std::string out = R"({"kind":"named","id":")" + std::string(id) + R"(","name":"Pool","members":[)";
  for (int i = 0; i < n; ++i) {
    if (i) out += ",";
    out += R"({"id":")" + std::string(id) + "m" + std::to_string(i) + R"(","label":"L)" + std::to_string(i) + "\"}";
  }
  return out + "]}";
}

inline std::string indexed_pool(std::string_view size, std::string_view id = "p") {
  return R"({"kind":"indexed","id":")" + std::string(id) + R"(","name":"Pool","size":{"kind":"literal","value":")" +
         std::string(size) + "\"}}";
}

inline std::string draw(std::string_view id, int k, bool ordered, bool repetition, std::string_view pool = "p") {
  return R"({"kind":"draw","id":")" + std::string(id) + R"(","poolId":")" + std::string(pool) +
         R"(","length":{"kind":"literal","value":")" + std::to_string(k) + R"("},"order":")" +
         (ordered ? "ordered" : "unordered") + R"(","repetition":")" + (repetition ? "allowed" : "forbidden") + "\"}";
}

// A resolved node of a specification (the root unless `id` is given).
inline Resolved resolved(const Specification& s, std::string_view values = "{}") {
  auto r = resolve(s, J(values));
  EXPECT_TRUE(r.has_value()) << (r ? "" : r.error().message);
  return r ? std::move(*r) : Resolved{};
}

inline Resolved primitive_node(int n, int k, bool ordered, bool repetition) {
  return resolved(space("[" + named_pool(n) + "]", draw("d", k, ordered, repetition)));
}

inline Primitive drawn(std::uint64_t n, std::uint64_t k, bool ordered, bool repetition) {
  Primitive p;
  p.n = n;
  p.k = k;
  p.ordered = ordered;
  p.repetition = repetition;
  return p;
}

// An ordered draw with repetition of k positions from one member whose id has
// `id_bytes` bytes: outcomes of a known, large size. Built directly, since
// validation keeps ids within 128 bytes.
inline Resolved wide_primitive(std::size_t id_bytes, std::uint64_t k, std::string id = "d", std::uint64_t members = 1) {
  Resolved node;
  node.id = std::move(id);
  node.primitive = drawn(members, k, true, true);
  for (std::uint64_t i = 0; i < members; ++i)
    node.primitive.members.push_back(
        json::Value{{"memberId", std::to_string(i) + std::string(id_bytes - 1, 'x')}, {"poolId", "p"}});
  return node;
}

template <class T>
void expect_failure(const core::Result<T>& result, std::string_view code, std::string_view message) {
  ASSERT_FALSE(result.has_value()) << "expected " << code << ": " << message;
  EXPECT_EQ(result.error().code, code);
  EXPECT_EQ(result.error().message, message);
}

// On a clock that never moves: what these tests check is the answer, which a
// busy machine must not turn into a time limit.
inline algebra::Budget budget() { return lumaro::testing::counted_budget(); }

inline algebra::Budget canceled_budget() {
  return algebra::Budget::new_(std::make_shared<std::atomic<bool>>(true));
}

}  // namespace lumaro::counting::testing
