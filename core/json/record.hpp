// Records described once, written and read from that one description.
//
// A record type declares its members in order with their JSON keys and presence
// rules, in its .cpp file:
//
//   const json::Record& Surface::json_record() {
//     static const json::Field fields[] = {json::field<&Surface::width>("width"),
//                                          json::field<&Surface::height>("height")};
//     static const json::Record record{"Surface", fields, json::Unknown::Refuse};
//     return record;
//   }
//
// and gets from it:
//   - the compact text form: keys in declaration order, "kind" first for a
//     variant, no whitespace (stored columns, hashes, byte comparisons);
//   - the value form: a json::Value object (answers, events, exports), whose keys
//     come out in byte order when written;
//   - the reader: keys in any order, matched exactly; a repeated key refused when
//     reading from text; a missing required member refused; absent or null
//     optional members read as none; unknown keys skipped or refused as the
//     record says; also the positional form (an array of every member in
//     declaration order) where the record allows it.
//
// Variant records (tagged by "kind") declare one Record per alternative for the
// members beside the tag; see Variant below.
//
// Member types are handled by Codec<T>: text, bool, integers (range-checked,
// floats refused), double (any JSON number), json::Value (any value, null
// included), std::optional<T> (null <-> none), std::vector<T>, enums with a names
// table, records, variants, and types with their own json_text / json_value /
// json_read members (such as Rational).
#pragma once

#include <charconv>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "core/json/json.hpp"
#include "core/support/result.hpp"

namespace lumaro::json {

// How a member is written when it holds nothing, and how its absence is read.
enum class Presence : std::uint8_t {
  Required,         // always written; reading without it fails
  NullWhenAbsent,   // optional: written as null when none; absent or null reads as none
  OmitWhenAbsent,   // optional: left out when none; absent or null reads as none
  Defaulted,        // always written; absent reads as the type's default value
  OmitWhenDefault,  // left out when equal to the default; absent reads as the default
};

enum class Unknown : std::uint8_t { Skip, Refuse };

struct Field {
  std::string_view key;
  Presence presence;
  void (*text)(std::string& out, const void* record);
  Value (*value)(const void* record);
  bool (*absent)(const void* record);  // holds nothing / equals the default
  Status (*read)(void* record, const Value& value);
  void (*reset)(void* record);  // to none / the default
  // The length of what `text` writes, counted without writing it (null: write
  // it and measure).
  std::size_t (*size)(const void* record);
};

struct Record {
  std::string_view name;
  std::span<const Field> fields;
  Unknown unknown = Unknown::Skip;
  bool positional = true;  // also read from an array of every member in order
};

// One alternative of a variant: its tag and the members beside the tag.
struct Alternative {
  std::string_view tag;
  const Record* record;
  bool ignore_rest = false;  // members beside the tag are ignored, whatever they are
};

struct Variant {
  std::string_view name;
  std::string_view tag_key;
  std::span<const Alternative> alternatives;
  std::size_t (*index)(const void* variant);
  const void* (*get)(const void* variant);           // the active alternative
  void* (*emplace)(void* variant, std::size_t index);  // a fresh alternative, returned
  bool positional = true;  // also read from [tag, members...]
};

// The untyped machinery behind every record (record.cpp).
void write_record_text(std::string& out, const Record& record, const void* object,
                       const Alternative* tag = nullptr, std::string_view tag_key = {});
Value record_value(const Record& record, const void* object, const Alternative* tag = nullptr,
                   std::string_view tag_key = {});
Status read_record(const Record& record, void* object, const Value& value);
void write_variant_text(std::string& out, const Variant& variant, const void* object);
std::size_t record_text_size(const Record& record, const void* object, const Alternative* tag = nullptr,
                             std::string_view tag_key = {});
std::size_t variant_text_size(const Variant& variant, const void* object);
Value variant_value(const Variant& variant, const void* object);
Status read_variant(const Variant& variant, void* object, const Value& value);
Status wrong_type(std::string_view expected, const Value& got);

template <class T>
struct Codec;

// The length of Codec<T>::text's output: counted where the codec can count
// it, otherwise written and measured.
template <class T>
std::size_t text_size_of(const T& v) {
  if constexpr (requires { { Codec<T>::size(v) } -> std::same_as<std::size_t>; }) {
    return Codec<T>::size(v);
  } else {
    std::string out;
    Codec<T>::text(out, v);
    return out.size();
  }
}

template <class T>
concept DeclaredRecord = requires {
  { T::json_record() } -> std::same_as<const Record&>;
};
template <class T>
concept DeclaredVariant = requires {
  { T::json_variant() } -> std::same_as<const Variant&>;
};
template <class T>
concept CustomJson = requires(const T& t, std::string& out, const Value& v, T& into) {
  t.json_text(out);
  { t.json_value() } -> std::same_as<Value>;
  { T::json_read(v, into) } -> std::same_as<Status>;
};
// An enum written as one of its names: json_names(E{}) found by lookup.
template <class E>
concept NamedEnum = std::is_enum_v<E> && requires(E e) {
  { json_names(e) } -> std::convertible_to<std::span<const std::string_view>>;
};

template <>
struct Codec<std::string> {
  static void text(std::string& out, const std::string& v) { write_string(out, v); }
  static std::size_t size(const std::string& v) { return string_text_size(v); }
  static Value value(const std::string& v) { return v; }
  static Status read(const Value& v, std::string& into) {
    if (!v.is_string()) return wrong_type("a string", v);
    into = v.get_ref<const std::string&>();
    return {};
  }
};

template <>
struct Codec<bool> {
  static void text(std::string& out, bool v) { out.append(v ? "true" : "false"); }
  static std::size_t size(bool v) { return v ? 4 : 5; }
  static Value value(bool v) { return v; }
  static Status read(const Value& v, bool& into) {
    if (!v.is_boolean()) return wrong_type("true or false", v);
    into = v.get<bool>();
    return {};
  }
};

template <>
struct Codec<double> {
  static void text(std::string& out, double v) { write_double(out, v); }
  static Value value(double v) { return v; }
  static Status read(const Value& v, double& into) {
    if (!v.is_number()) return wrong_type("a number", v);
    into = v.get<double>();
    return {};
  }
};

template <std::integral I>
  requires(!std::same_as<I, bool>)
struct Codec<I> {
  static void text(std::string& out, I v) {
    if constexpr (std::is_signed_v<I>)
      write_integer(out, v);
    else
      write_unsigned(out, v);
  }
  static std::size_t size(I v) {
    char buf[24];
    const auto res = std::to_chars(buf, buf + sizeof buf, v);
    return static_cast<std::size_t>(res.ptr - buf);
  }
  static Value value(I v) { return v; }
  static Status read(const Value& v, I& into) {
    if (v.is_number_unsigned()) {
      const auto u = v.get<std::uint64_t>();
      if (u > static_cast<std::uint64_t>(std::numeric_limits<I>::max())) return fail("integer out of range");
      into = static_cast<I>(u);
      return {};
    }
    if (v.is_number_integer()) {
      const auto s = v.get<std::int64_t>();
      if constexpr (std::is_unsigned_v<I>) {
        if (s < 0 || static_cast<std::uint64_t>(s) > std::numeric_limits<I>::max()) return fail("integer out of range");
      } else {
        if (s < std::numeric_limits<I>::min() || s > std::numeric_limits<I>::max()) return fail("integer out of range");
      }
      into = static_cast<I>(s);
      return {};
    }
    return wrong_type("an integer", v);
  }
};

template <>
struct Codec<Value> {
  static void text(std::string& out, const Value& v) { write(out, v); }
  static std::size_t size(const Value& v) { return text_size(v); }
  static Value value(const Value& v) { return v; }
  static Status read(const Value& v, Value& into) {
    into = v;
    return {};
  }
};

template <class T>
struct Codec<std::optional<T>> {
  static void text(std::string& out, const std::optional<T>& v) {
    if (v)
      Codec<T>::text(out, *v);
    else
      out.append("null");
  }
  static std::size_t size(const std::optional<T>& v) { return v ? text_size_of<T>(*v) : 4; }
  static Value value(const std::optional<T>& v) { return v ? Codec<T>::value(*v) : Value(nullptr); }
  static Status read(const Value& v, std::optional<T>& into) {
    if (v.is_null()) {
      into.reset();
      return {};
    }
    T inner{};
    LUMARO_CHECK(Codec<T>::read(v, inner));
    into = std::move(inner);
    return {};
  }
};

template <class T>
struct Codec<std::vector<T>> {
  static void text(std::string& out, const std::vector<T>& v) {
    out.push_back('[');
    for (std::size_t i = 0; i < v.size(); ++i) {
      if (i) out.push_back(',');
      Codec<T>::text(out, v[i]);
    }
    out.push_back(']');
  }
  static std::size_t size(const std::vector<T>& v) {
    std::size_t total = 2 + (v.empty() ? 0 : v.size() - 1);
    for (const T& e : v) total += text_size_of<T>(e);
    return total;
  }
  static Value value(const std::vector<T>& v) {
    Value a = Value::array();
    auto& arr = a.get_ref<Value::array_t&>();
    arr.reserve(v.size());
    for (const T& e : v) arr.push_back(Codec<T>::value(e));
    return a;
  }
  static Status read(const Value& v, std::vector<T>& into) {
    if (!v.is_array()) return wrong_type("an array", v);
    into.clear();
    into.reserve(v.size());
    for (const Value& e : v) {
      T element{};
      LUMARO_CHECK(Codec<T>::read(e, element));
      into.push_back(std::move(element));
    }
    return {};
  }
};

template <NamedEnum E>
struct Codec<E> {
  static std::string_view name(E v) {
    const std::span<const std::string_view> names = json_names(E{});
    return names[static_cast<std::size_t>(v)];
  }
  static void text(std::string& out, E v) { write_string(out, name(v)); }
  static std::size_t size(E v) { return string_text_size(name(v)); }
  static Value value(E v) { return std::string(name(v)); }
  static Status read(const Value& v, E& into) {
    if (!v.is_string()) return wrong_type("a string", v);
    const std::span<const std::string_view> names = json_names(E{});
    const auto& s = v.get_ref<const std::string&>();
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (names[i] == s) {
        into = static_cast<E>(i);
        return {};
      }
    }
    return fail("unknown variant \"" + s + "\"");
  }
};

template <DeclaredRecord R>
struct Codec<R> {
  static void text(std::string& out, const R& v) { write_record_text(out, R::json_record(), &v); }
  static std::size_t size(const R& v) { return record_text_size(R::json_record(), &v); }
  static Value value(const R& v) { return record_value(R::json_record(), &v); }
  static Status read(const Value& v, R& into) { return read_record(R::json_record(), &into, v); }
};

template <DeclaredVariant V>
struct Codec<V> {
  static void text(std::string& out, const V& v) { write_variant_text(out, V::json_variant(), &v); }
  static std::size_t size(const V& v) { return variant_text_size(V::json_variant(), &v); }
  static Value value(const V& v) { return variant_value(V::json_variant(), &v); }
  static Status read(const Value& v, V& into) { return read_variant(V::json_variant(), &into, v); }
};

template <CustomJson T>
  requires(!DeclaredRecord<T> && !DeclaredVariant<T>)
struct Codec<T> {
  static void text(std::string& out, const T& v) { v.json_text(out); }
  static Value value(const T& v) { return v.json_value(); }
  static Status read(const Value& v, T& into) { return T::json_read(v, into); }
};

// ---- typed entry points -------------------------------------------------

template <class T>
std::string to_text(const T& v) {
  std::string out;
  Codec<T>::text(out, v);
  return out;
}

// The length of to_text(v), counted without writing it.
template <class T>
std::size_t text_size(const T& v) {
  return text_size_of<T>(v);
}

template <class T>
Value to_value(const T& v) {
  return Codec<T>::value(v);
}

template <class T>
Result<T> from_value(const Value& v) {
  T out{};
  LUMARO_CHECK(Codec<T>::read(v, out));
  return out;
}

// Reads a whole text: one value, repeated keys refused, only whitespace after it.
template <class T>
Result<T> from_text(std::string_view text) {
  const Value v = LUMARO_TRY(parse(text, ParseOptions{.refuse_duplicates = true}));
  return from_value<T>(v);
}

// Defines the function `Function` that returns the record of `Type`, read and
// written through the fields that follow (inside them `Node` names `Type`).
// Each engine names its records its own way; this is the one shape they share.
#define LUMARO_JSON_RECORD(Function, Type, Name, UnknownKeys, Positional, ...)           \
  const ::lumaro::json::Record& Function() {                                         \
    using Node [[maybe_unused]] = Type;                                              \
    static const ::lumaro::json::Field fields[] = {__VA_ARGS__};                     \
    static const ::lumaro::json::Record record{Name, fields, UnknownKeys, Positional}; \
    return record;                                                                   \
  }

// The usual case: `Type::json_record()`, unknown keys refused, the positional
// form read too.
#define LUMARO_JSON_STRICT_RECORD(Type, Name, ...) \
  LUMARO_JSON_RECORD(Type::json_record, Type, Name, ::lumaro::json::Unknown::Refuse, true, __VA_ARGS__)

// ---- declaring members ----------------------------------------------------

namespace detail {
template <auto Member>
struct MemberOf;
template <class R, class T, T R::* M>
struct MemberOf<M> {
  using Record = R;
  using Type = T;
};

template <class T>
bool holds_nothing(const T& v) {
  if constexpr (requires { v.has_value(); })
    return !v.has_value();
  else if constexpr (std::same_as<T, Value>)
    return v.is_null();
  // Before ==: a container's == is declared for any element type, so the test
  // below would pass and then fail to compile for records without ==.
  else if constexpr (requires { v.empty(); })
    return v.empty();
  // A box always holds a value, and the == of what it holds may be declared
  // without being usable (a variant of records without ==).
  else if constexpr (requires { typename T::Boxed; })
    return false;
  else if constexpr (requires { v == T{}; }) {
    // One shared default rather than a temporary: comparing a variant with a
    // fresh T{} makes g++ 12 warn that the other alternatives' members may be
    // read uninitialised (-Wmaybe-uninitialized), which -Werror turns fatal.
    static const T empty{};
    return v == empty;
  } else
    return false;
}
}  // namespace detail

template <auto Member>
constexpr Field field(std::string_view key, Presence presence = Presence::Required) {
  using R = typename detail::MemberOf<Member>::Record;
  using T = typename detail::MemberOf<Member>::Type;
  return Field{
      key,
      presence,
      [](std::string& out, const void* r) { Codec<T>::text(out, static_cast<const R*>(r)->*Member); },
      [](const void* r) -> Value { return Codec<T>::value(static_cast<const R*>(r)->*Member); },
      [](const void* r) -> bool { return detail::holds_nothing(static_cast<const R*>(r)->*Member); },
      [](void* r, const Value& v) -> Status { return Codec<T>::read(v, static_cast<R*>(r)->*Member); },
      [](void* r) { static_cast<R*>(r)->*Member = T{}; },
      [](const void* r) -> std::size_t { return text_size_of<T>(static_cast<const R*>(r)->*Member); },
  };
}

// Access functions for a variant record V that derives from std::variant<...>
// and names that base `Base`.
template <class V>
constexpr std::size_t (*variant_index())(const void*) {
  return [](const void* v) -> std::size_t { return static_cast<const typename V::Base*>(static_cast<const V*>(v))->index(); };
}
template <class V>
constexpr const void* (*variant_get())(const void*) {
  return [](const void* v) -> const void* {
    return std::visit([](const auto& alt) -> const void* { return &alt; },
                      *static_cast<const typename V::Base*>(static_cast<const V*>(v)));
  };
}
template <class V>
constexpr void* (*variant_emplace())(void*, std::size_t) {
  return [](void* v, std::size_t index) -> void* {
    using B = typename V::Base;
    B& base = *static_cast<B*>(static_cast<V*>(v));
    return [&]<std::size_t... I>(std::index_sequence<I...>) -> void* {
      void* made = nullptr;
      ((I == index ? (made = &base.template emplace<I>(), true) : false) || ...);
      return made;
    }(std::make_index_sequence<std::variant_size_v<B>>{});
  };
}

// The description of a variant record V from its alternatives, in V's order.
template <class V>
Variant variant_of(std::string_view name, std::span<const Alternative> alternatives,
                   std::string_view tag_key = "kind") {
  return Variant{name, tag_key, alternatives, variant_index<V>(), variant_get<V>(), variant_emplace<V>()};
}

}  // namespace lumaro::json
