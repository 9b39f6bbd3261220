// The memo behind `read_remembered`: the records last read from stored texts
// of the kinds that never change once written.
//
// Invariants:
//  - an entry holds a text exactly as it was read and the record that reading
//    it gave (or, for a text the store has just written, the record it was
//    written from, which reading it gives); only a text that reads well is
//    kept, so a text that fails to read fails every time, exactly as without
//    the memo;
//  - a hit compares the whole text, never the hash alone;
//  - an entry's record and its JSON form, once made (json::to_value of the
//    record), are never changed, so the readers that share them cannot see
//    another text's;
//  - the memo is bounded, in entries and in the bytes of the texts it holds:
//    a new text pushes out the least recently used, so the texts a page reads
//    again and again (its steps, its items) stay while the page is worked;
//  - any thread may read: each kind's memo has its own mutex, held only while
//    an entry is looked up or kept, never while a text is parsed.
#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "app/foundation/document.hpp"
#include "app/foundation/item.hpp"
#include "app/foundation/step.hpp"
#include "app/store/records.hpp"
#include "app/store/remembered_forms.hpp"

namespace lumaro::store {
namespace {

template <class T>
class ReadMemo {
 public:
  std::shared_ptr<const T> find(std::string_view text, std::size_t hash) {
    std::lock_guard<std::mutex> held(mutex_);
    Entry* entry = look_up(text, hash);
    return entry == nullptr ? nullptr : entry->record;
  }

  // The JSON form kept beside the record of this text, if one was made.
  std::shared_ptr<const json::Value> find_form(std::string_view text, std::size_t hash) {
    std::lock_guard<std::mutex> held(mutex_);
    Entry* entry = look_up(text, hash);
    return entry == nullptr ? nullptr : entry->form;
  }

  // Keeps the form made from the record of this text beside it, when the memo
  // still holds that text.
  void keep_form(std::string_view text, std::size_t hash, std::shared_ptr<const json::Value> form) {
    std::lock_guard<std::mutex> held(mutex_);
    Entry* entry = look_up(text, hash);
    if (entry != nullptr && entry->form == nullptr) entry->form = std::move(form);
  }

  void keep(std::string_view text, std::size_t hash, std::shared_ptr<const T> record) {
    if (text.size() > kTextBytes) return;
    // Built before the lock is taken: the copy of a text is the slow part of
    // keeping one.
    std::list<Entry> fresh;
    fresh.push_back(Entry{hash, std::string(text), std::move(record)});
    // The records pushed out are freed after the lock is let go.
    std::list<Entry> pushed_out;
    std::lock_guard<std::mutex> held(mutex_);
    if (const auto found = index_.find(Key{hash, text}); found != index_.end()) {
      // The same text read twice at once: the one kept stays, with its form.
      order_.splice(order_.begin(), order_, found->second);
      return;
    }
    order_.splice(order_.begin(), fresh);
    const Entry& kept = order_.front();
    index_.emplace(Key{kept.hash, kept.text}, order_.begin());
    text_bytes_ += kept.text.size();
    while (order_.size() > kEntries || text_bytes_ > kTextBytes) {
      const Entry& oldest = order_.back();
      index_.erase(Key{oldest.hash, oldest.text});
      text_bytes_ -= oldest.text.size();
      pushed_out.splice(pushed_out.begin(), order_, std::prev(order_.end()));
    }
  }

 private:
  // Bounded both ways: enough entries for a long page's steps and items and
  // several notebooks' history pages, and a cap on the texts held, which is
  // what bounds the memory when the texts are whole documents.
  static constexpr std::size_t kEntries = 4096;
  static constexpr std::size_t kTextBytes = std::size_t{16} << 20;

  struct Entry {
    std::size_t hash;
    std::string text;
    // Shared with the readers that asked for it unchanged; never changed.
    std::shared_ptr<const T> record;
    // json::to_value of `record`, made on first demand; shared, never changed.
    std::shared_ptr<const json::Value> form = nullptr;
  };

  // A text and its hash, computed once by the caller; the index's keys view
  // the texts the entries hold.
  struct Key {
    std::size_t hash;
    std::string_view text;
    bool operator==(const Key& other) const { return hash == other.hash && text == other.text; }
  };
  struct KeyHash {
    std::size_t operator()(const Key& key) const { return key.hash; }
  };

  // The entry of this text, made the most recently used; null when not held.
  Entry* look_up(std::string_view text, std::size_t hash) {
    const auto found = index_.find(Key{hash, text});
    if (found == index_.end()) return nullptr;
    order_.splice(order_.begin(), order_, found->second);
    return &*found->second;
  }

  std::mutex mutex_;
  // Most recently used first.
  std::list<Entry> order_;
  std::unordered_map<Key, typename std::list<Entry>::iterator, KeyHash> index_;
  std::size_t text_bytes_ = 0;
};

template <class T>
ReadMemo<T>& memo() {
  static ReadMemo<T> kept;
  return kept;
}

}  // namespace

template <class T>
  requires kRemembered<T>
app::Result<std::shared_ptr<const T>> shared_remembered(std::string_view text) {
  const std::size_t hash = std::hash<std::string_view>{}(text);
  if (std::shared_ptr<const T> known = memo<T>().find(text, hash)) return known;
  json::Result<T> read = json::from_text<T>(text);
  if (!read) return std::unexpected(invalid_data());
  auto record = std::make_shared<const T>(std::move(*read));
  memo<T>().keep(text, hash, record);
  return record;
}

template <class T>
  requires kRemembered<T>
app::Result<T> read_remembered(std::string_view text) {
  const std::shared_ptr<const T> record = LUMARO_TRY(shared_remembered<T>(text));
  return T(*record);
}

template <class T>
  requires kRemembered<T>
app::Result<std::shared_ptr<const json::Value>> form_remembered(std::string_view text) {
  const std::size_t hash = std::hash<std::string_view>{}(text);
  if (std::shared_ptr<const json::Value> known = memo<T>().find_form(text, hash)) return known;
  // The form is made from what reading this very text gives (the memo's
  // record or a fresh parse), so it is the form the record would be written in.
  const std::shared_ptr<const T> record = LUMARO_TRY(shared_remembered<T>(text));
  auto form = std::make_shared<const json::Value>(json::to_value(*record));
  memo<T>().keep_form(text, hash, form);
  return form;
}

namespace {

// Whether the text our writer makes of the record reads back as the record.
template <class T>
bool reads_back(const T&) {
  return true;
}

bool reads_back(const MathResult& result) {
  const ApproximateCoefficients& approximate = result.approximate_coefficients;
  if (!std::isfinite(approximate.a) || !std::isfinite(approximate.b) || !std::isfinite(approximate.constant))
    return false;
  return std::all_of(result.roots.begin(), result.roots.end(),
                     [](const Root& root) { return std::isfinite(root.real) && std::isfinite(root.imaginary); });
}

}  // namespace

template <class T>
  requires kRemembered<T>
void remember_written(std::string_view text, const T& record) {
  if (!reads_back(record)) return;
  memo<T>().keep(text, std::hash<std::string_view>{}(text), std::make_shared<const T>(record));
}

template app::Result<model::MathRevision> read_remembered<model::MathRevision>(std::string_view);
template app::Result<std::shared_ptr<const json::Value>> form_remembered<model::MathRevision>(std::string_view);
template app::Result<model::DraftVersion> read_remembered<model::DraftVersion>(std::string_view);
template app::Result<model::SourceRevision> read_remembered<model::SourceRevision>(std::string_view);
template void remember_written<model::MathRevision>(std::string_view, const model::MathRevision&);
template void remember_written<MathResult>(std::string_view, const MathResult&);
template void remember_written<model::Evaluation>(std::string_view, const model::Evaluation&);
template void remember_written<model::DraftVersion>(std::string_view, const model::DraftVersion&);
template void remember_written<model::NotebookAction>(std::string_view, const model::NotebookAction&);
template void remember_written<lumaro::foundation::Document>(std::string_view, const lumaro::foundation::Document&);
template app::Result<MathResult> read_remembered<MathResult>(std::string_view);
template app::Result<model::Evaluation> read_remembered<model::Evaluation>(std::string_view);
template app::Result<model::NotebookAction> read_remembered<model::NotebookAction>(std::string_view);
template app::Result<lumaro::foundation::Document> read_remembered<lumaro::foundation::Document>(std::string_view);
template app::Result<lumaro::foundation::Item> read_remembered<lumaro::foundation::Item>(std::string_view);
template app::Result<lumaro::foundation::Step> read_remembered<lumaro::foundation::Step>(std::string_view);
template app::Result<std::shared_ptr<const lumaro::foundation::Document>>
shared_remembered<lumaro::foundation::Document>(std::string_view);
template app::Result<std::shared_ptr<const lumaro::foundation::Item>>
shared_remembered<lumaro::foundation::Item>(std::string_view);
template app::Result<std::shared_ptr<const lumaro::foundation::Step>>
shared_remembered<lumaro::foundation::Step>(std::string_view);

}  // namespace lumaro::store
