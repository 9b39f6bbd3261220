// Box<T>: an owning pointer with value semantics, for the sub-formulas of a
// formula. Copying a box copies its whole subtree, so formulas never share a
// node. A box always holds a value, except after it has been moved from: a
// moved-from box may only be assigned to or destroyed. Its JSON form is that
// of the value it holds.
#pragma once

#include <memory>
#include <utility>

#include "core/json/record.hpp"

namespace lumaro::logic::syntax {

template <class T>
class Box {
 public:
  Box() : p_(std::make_unique<T>()) {}
  Box(T value) : p_(std::make_unique<T>(std::move(value))) {}  // NOLINT(google-explicit-constructor)
  Box(const Box& other) : p_(std::make_unique<T>(*other.p_)) {}
  Box(Box&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
  Box& operator=(const Box& other) {
    if (this != &other) p_ = std::make_unique<T>(*other.p_);
    return *this;
  }
  Box& operator=(Box&& other) noexcept {
    p_.swap(other.p_);
    return *this;
  }
  ~Box() = default;

  T& operator*() { return *p_; }
  const T& operator*() const { return *p_; }
  T* operator->() { return p_.get(); }
  const T* operator->() const { return p_.get(); }

  void json_text(std::string& out) const { json::Codec<T>::text(out, *p_); }
  json::Value json_value() const { return json::Codec<T>::value(*p_); }
  static json::Status json_read(const json::Value& v, Box& into) {
    if (!into.p_) into.p_ = std::make_unique<T>();
    return json::Codec<T>::read(v, *into.p_);
  }

 private:
  std::unique_ptr<T> p_;
};

}  // namespace lumaro::logic::syntax
