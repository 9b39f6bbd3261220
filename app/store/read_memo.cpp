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
//  - the memo is bounded: one entry per slot, a new text pushes out the one in
//    its slot;
//  - any thread may read: each kind's memo has its own mutex, held only while
//    a slot is looked at or filled, never while a text is parsed.
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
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
    const std::unique_ptr<Entry>& entry = slots_[hash % kSlots];
    if (entry == nullptr || entry->hash != hash || entry->text != text) return nullptr;
    return entry->record;
  }

  // The JSON form kept beside the record of this text, if one was made.
  std::shared_ptr<const json::Value> find_form(std::string_view text, std::size_t hash) {
    std::lock_guard<std::mutex> held(mutex_);
    const std::unique_ptr<Entry>& entry = slots_[hash % kSlots];
    if (entry == nullptr || entry->hash != hash || entry->text != text) return nullptr;
    return entry->form;
  }

  // Keeps the form made from the record of this text beside it, when the slot
  // still holds that text.
  void keep_form(std::string_view text, std::size_t hash, std::shared_ptr<const json::Value> form) {
    std::lock_guard<std::mutex> held(mutex_);
    const std::unique_ptr<Entry>& entry = slots_[hash % kSlots];
    if (entry != nullptr && entry->hash == hash && entry->text == text && entry->form == nullptr)
      entry->form = std::move(form);
  }

  void keep(std::string_view text, std::size_t hash, std::shared_ptr<const T> record) {
    // Built before the lock is taken: the copy of a text is the slow part of
    // keeping one.
    auto entry = std::make_unique<Entry>(Entry{hash, std::string(text), std::move(record)});
    std::unique_ptr<Entry> replaced;
    std::lock_guard<std::mutex> held(mutex_);
    replaced = std::exchange(slots_[hash % kSlots], std::move(entry));
  }

 private:
  // Enough for several notebooks' history pages and their current results.
  static constexpr std::size_t kSlots = 512;

  struct Entry {
    std::size_t hash;
    std::string text;
    // Shared with the readers that asked for it unchanged; never changed.
    std::shared_ptr<const T> record;
    // json::to_value of `record`, made on first demand; shared, never changed.
    std::shared_ptr<const json::Value> form = nullptr;
  };

  std::mutex mutex_;
  std::array<std::unique_ptr<Entry>, kSlots> slots_;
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
