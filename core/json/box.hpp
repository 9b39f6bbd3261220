// Box<T>: one owned, separately allocated value that copies deeply.
//
// The engine's recursive records (expression trees, formulas, counting
// conditions and constructions, probability events) hold their children in
// boxes so that a tree is a plain value: copying a node copies its whole
// subtree, and two trees never share a node. A box is never empty except after
// it has been moved from; a moved-from box should only be assigned to or
// destroyed (copying one gives another empty box, and an empty box equals only
// an empty box). Its JSON form is that of the value it holds.
#pragma once

#include <string>
#include <utility>

#include "core/json/record.hpp"

namespace lumaro::json {

template <class T>
class Box {
 public:
  using Boxed = T;

  Box() : ptr_(new T()) {}
  // Implicit, so that a child can be written where a boxed child is expected:
  // Negate{x} for an Expr x. (Not a converting template: a constraint on
  // "converts to T" would depend on itself through T's own alternatives.)
  Box(T value) : ptr_(new T(std::move(value))) {}  // NOLINT(google-explicit-constructor)
  Box(const Box& other) : ptr_(other.ptr_ ? new T(*other.ptr_) : nullptr) {}
  Box(Box&& other) noexcept : ptr_(std::exchange(other.ptr_, nullptr)) {}
  Box& operator=(const Box& other) {
    if (this != &other) *this = Box(other);
    return *this;
  }
  Box& operator=(Box&& other) noexcept {
    delete std::exchange(ptr_, std::exchange(other.ptr_, nullptr));
    return *this;
  }
  ~Box() { delete ptr_; }

  T& operator*() { return *ptr_; }
  const T& operator*() const { return *ptr_; }
  T* operator->() { return ptr_; }
  const T* operator->() const { return ptr_; }

  friend bool operator==(const Box& a, const Box& b) {
    if (a.ptr_ == nullptr || b.ptr_ == nullptr) return a.ptr_ == b.ptr_;
    return *a.ptr_ == *b.ptr_;
  }

 private:
  T* ptr_;
};

// A boxed value has the JSON form of the value it holds.
template <class T>
struct Codec<Box<T>> {
  static void text(std::string& out, const Box<T>& v) { Codec<T>::text(out, *v); }
  static Value value(const Box<T>& v) { return Codec<T>::value(*v); }
  static Status read(const Value& v, Box<T>& into) {
    if (into.operator->() == nullptr) into = Box<T>();
    return Codec<T>::read(v, *into);
  }
};

}  // namespace lumaro::json
