// A list of immutable records that copies share until one of them changes.
//
// A notebook's document lists its items, contexts and working steps; the
// store keeps what it last read of them (see app/store/document/
// document_cache.hpp), and every question asked of the document starts a
// snapshot from that. Copying the records for each question made a page's
// marking cost grow with the square of its lines; a SharedList copy costs
// the same for one record as for a thousand.
//
// Reading goes through the const interface of a std::vector (the list
// converts to `const std::vector<T>&`); iterators are const even on a
// non-const list, so reading never copies. The changing members (push_back,
// emplace_back, clear, reserve, edit) first make the list this copy's own
// when another copy still shares it.
//
// Each SharedList object is used by one thread at a time, like any value; the
// records a list shares are never changed, so copies may live on different
// threads.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

namespace lumaro::foundation {

template <class T>
class SharedList {
 public:
  using List = std::vector<T>;
  using value_type = T;
  using size_type = typename List::size_type;
  using difference_type = typename List::difference_type;
  using reference = const T&;
  using const_reference = const T&;
  using iterator = typename List::const_iterator;
  using const_iterator = typename List::const_iterator;

  SharedList() = default;
  SharedList(List list) : list_(std::make_shared<List>(std::move(list))) {}  // NOLINT: a vector is a list
  SharedList(std::initializer_list<T> list) : list_(std::make_shared<List>(list)) {}

  const List& list() const { return list_ ? *list_ : empty_list(); }
  operator const List&() const { return list(); }  // NOLINT: reads as the vector it holds

  const_iterator begin() const { return list().begin(); }
  const_iterator end() const { return list().end(); }
  const_iterator cbegin() const { return list().cbegin(); }
  const_iterator cend() const { return list().cend(); }
  size_type size() const { return list().size(); }
  bool empty() const { return list().empty(); }
  const T& operator[](size_type at) const { return list()[at]; }
  const T& at(size_type at) const { return list().at(at); }
  const T& front() const { return list().front(); }
  const T& back() const { return list().back(); }
  const T* data() const { return list().data(); }

  // This copy's own list, to change in place.
  List& edit() {
    if (!list_)
      list_ = std::make_shared<List>();
    else if (list_.use_count() > 1)
      list_ = std::make_shared<List>(*list_);
    return *list_;
  }
  void push_back(T value) { edit().push_back(std::move(value)); }
  template <class... Args>
  T& emplace_back(Args&&... args) {
    return edit().emplace_back(std::forward<Args>(args)...);
  }
  void clear() { list_.reset(); }
  void reserve(size_type count) { edit().reserve(count); }

  // Whether the two copies still share one list (neither has changed since
  // one was copied from the other); two empty lists count as shared.
  bool shares(const SharedList& other) const { return list_ == other.list_; }
  // Whether no other copy holds this list, so that `edit` changes it in
  // place: once true it stays true until this copy is copied, since only a
  // copy of this object can share the list again.
  bool alone() const { return list_ == nullptr || list_.use_count() == 1; }

  friend bool operator==(const SharedList& a, const SharedList& b) { return a.list() == b.list(); }
  friend bool operator==(const SharedList& a, const List& b) { return a.list() == b; }

 private:
  static const List& empty_list() {
    static const List none;
    return none;
  }

  std::shared_ptr<List> list_;
};

}  // namespace lumaro::foundation
