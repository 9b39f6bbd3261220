// The values that cross the database layer.
//
// `Value` is one SQL value, one case per SQLite storage class, and owns its
// text or bytes: nothing read from SQLite keeps pointing into a statement.
// Parameters come in as `ToSql` views over the closed set of types the store
// binds (there is deliberately no truth-value parameter); they are bound
// straight from the caller's objects, exactly as the values they would become,
// so that a write costs no copy of its texts. Cells go out through `FromSql`, whose
// conversions are lenient in a fixed, documented way (a REAL 3.0 reads as the
// integer 3, an INTEGER reads as its decimal text) and fail as `Read` errors
// otherwise, never by aborting.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/base/error.hpp"

struct sqlite3_stmt;

namespace lumaro::base {

struct Value {
  struct Null {
    friend bool operator==(const Null&, const Null&) = default;
  };
  struct Integer {
    std::int64_t value;
    friend bool operator==(const Integer&, const Integer&) = default;
  };
  struct Real {
    double value;
    friend bool operator==(const Real&, const Real&) = default;
  };
  struct Text {
    std::string value;
    friend bool operator==(const Text&, const Text&) = default;
  };
  struct Blob {
    std::vector<std::uint8_t> value;
    friend bool operator==(const Blob&, const Blob&) = default;
  };

  // In this order: the cases line up with SQLite's storage classes.
  std::variant<Null, Integer, Real, Text, Blob> kind;

  // Implicit, so that a case converts to a value wherever one is expected.
  Value() = default;
  Value(Null v) : kind(v) {}
  Value(Integer v) : kind(v) {}
  Value(Real v) : kind(v) {}
  Value(Text v) : kind(std::move(v)) {}
  Value(Blob v) : kind(std::move(v)) {}

  // The form used inside messages: Null, Integer(5), Real(0.5), Real(1e-7),
  // Text("a\"b"), Blob([1, 2]).
  std::string debug() const;

  friend bool operator==(const Value&, const Value&) = default;
};

// Binds `value` to parameter `position` (from 1) as the SQLite value of the
// same case; nothing is converted between cases. Texts and bytes are bound
// without a copy: `value` must outlive the run (until the statement is reset
// or finalised). Answers SQLite's result code.
int sqlite_value(sqlite3_stmt* statement, int position, const Value& value);

// One parameter, borrowed from the caller for the duration of the call that
// binds it. The constructors are the parameter types the store may bind; any
// other type (a truth value, an unsigned size that might not fit) fails to
// compile rather than binding something surprising. The constructors are
// implicit on purpose: parameters are written as braced lists in the call.
class ToSql {
 public:
  ToSql(std::int64_t n) : view_(n) {}
  // A plain int (a literal, mostly) is the signed 64-bit case widened.
  ToSql(int n) : view_(std::int64_t{n}) {}
  ToSql(std::uint8_t n) : view_(std::int64_t{n}) {}
  ToSql(const std::optional<std::int64_t>& n) : view_(null_or(n)) {}
  ToSql(double r) : view_(r) {}
  ToSql(std::string_view t) : view_(t) {}
  ToSql(const std::string& t) : view_(std::string_view(t)) {}
  ToSql(const char* t) : view_(std::string_view(t)) {}
  ToSql(const std::shared_ptr<const std::string>& t) : view_(null_or(t.get())) {}
  ToSql(const std::shared_ptr<std::string>& t) : view_(null_or(t.get())) {}
  ToSql(const std::optional<std::string>& t) : view_(null_or(t)) {}
  ToSql(const std::optional<std::string_view>& t) : view_(null_or(t)) {}
  ToSql(std::span<const std::uint8_t> b) : view_(b) {}
  ToSql(const std::vector<std::uint8_t>& b) : view_(std::span<const std::uint8_t>(b)) {}
  ToSql(std::nullopt_t) {}
  ToSql(bool) = delete;

  // A new value holding a copy of the parameter; an absent optional is Null.
  Value to_value() const;

  // Binds the parameter as `sqlite_value(to_value())` would, without the copy;
  // the borrowed object must outlive the run.
  int bind(sqlite3_stmt* statement, int position) const;

 private:
  using View = std::variant<std::monostate, std::int64_t, double, std::string_view, std::span<const std::uint8_t>>;
  static View null_or(const std::optional<std::int64_t>& n) { return n ? View(*n) : View(); }
  static View null_or(const std::optional<std::string>& t) { return t ? View(std::string_view(*t)) : View(); }
  static View null_or(const std::optional<std::string_view>& t) { return t ? View(*t) : View(); }
  // A null shared text binds NULL instead of dereferencing nothing.
  static View null_or(const std::string* t) { return t != nullptr ? View(std::string_view(*t)) : View(); }

  View view_;
};

// A whole positional parameter list: the first value binds to ?1. It refers
// to the caller's parameters and to the braced list written in the call, which
// both live until the end of that call's full expression; so a Params can be
// neither copied nor moved, only built where it is passed. A helper that hands
// its parameters on passes `list()`, from which the next Params is built.
class Params {
 public:
  Params() = default;
  Params(std::string_view text) : single_(text), list_(&single_, 1) {}
  Params(const std::string& text) : Params(std::string_view(text)) {}
  Params(const char* text) : Params(std::string_view(text)) {}
  Params(std::initializer_list<ToSql> list) : list_(list.begin(), list.size()) {}
  Params(std::span<const ToSql> list) : list_(list) {}
  Params(const std::vector<ToSql>& list) : list_(list) {}
  Params(const Params&) = delete;
  Params& operator=(const Params&) = delete;

  // A copy of every parameter as a value, in order.
  std::vector<Value> values() const;

  std::span<const ToSql> list() const { return list_; }

 private:
  ToSql single_{std::nullopt};  // the one-text shape keeps its parameter here
  std::span<const ToSql> list_;
};

// Reading a cell as a type of the store. Only the specialisations below exist,
// so asking for an unsupported type fails to compile.
template <class T>
struct FromSql;

template <>
struct FromSql<std::string> {
  static Result<std::string> from_value(const Value& value);
};
template <>
struct FromSql<std::optional<std::string>> {
  static Result<std::optional<std::string>> from_value(const Value& value);
};
template <>
struct FromSql<std::int64_t> {
  static Result<std::int64_t> from_value(const Value& value);
};
template <>
struct FromSql<std::uint32_t> {
  static Result<std::uint32_t> from_value(const Value& value);
};
template <>
struct FromSql<double> {
  static Result<double> from_value(const Value& value);
};
template <>
struct FromSql<bool> {
  static Result<bool> from_value(const Value& value);
};
template <>
struct FromSql<std::vector<std::uint8_t>> {
  static Result<std::vector<std::uint8_t>> from_value(const Value& value);
};

// The integer reading shared by the signed 64-bit and unsigned 32-bit targets;
// `type_name` only enters the failure message.
Result<std::int64_t> as_i64(const Value& value, std::string_view type_name);

}  // namespace lumaro::base
