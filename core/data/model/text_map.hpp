// Maps keyed by text, written as JSON objects: the cells of a row, the token
// maps of a column's reading rules, and the row lists of stored chunks.
//
// The keys iterate in ascending byte order (std::string compares its
// characters as unsigned bytes), which is the order both JSON forms need, so
// the compact text and the JSON value hold their members alike. Reading takes
// a JSON object and reads every member's value with its own codec.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "core/json/json.hpp"
#include "core/json/record.hpp"

namespace lumaro::data::model {

template <class T>
struct TextMap : std::map<std::string, T, std::less<>> {
  using Base = std::map<std::string, T, std::less<>>;
  using Base::Base;

  void json_text(std::string& out) const {
    out.push_back('{');
    bool first = true;
    for (const auto& [key, value] : *this) {
      if (!first) out.push_back(',');
      first = false;
      json::write_string(out, key);
      out.push_back(':');
      json::Codec<T>::text(out, value);
    }
    out.push_back('}');
  }

  json::Value json_value() const {
    json::Value v = json::Value::object();
    auto& members = v.template get_ref<json::Value::object_t&>();
    for (const auto& [key, value] : *this) members.emplace(key, json::Codec<T>::value(value));
    return v;
  }

  static json::Status json_read(const json::Value& v, TextMap& into) {
    if (!v.is_object()) return json::wrong_type("an object", v);
    into.clear();
    for (const auto& [key, member] : v.template get_ref<const json::Value::object_t&>()) {
      T value{};
      if (auto read = json::Codec<T>::read(member, value); !read)
        return json::fail(read.error().message + " (member \"" + key + "\")");
      into.emplace_hint(into.end(), key, std::move(value));
    }
    return {};
  }

  friend bool operator==(const TextMap& a, const TextMap& b) {
    return static_cast<const Base&>(a) == static_cast<const Base&>(b);
  }
};

}  // namespace lumaro::data::model
