// The copy commands: measuring, making, calling off and recording copies of
// the whole store, and receiving, reading and restoring them.
//
// The store lock is held only while the store is measured, its database path
// read, or a copy compared and restored; making and opening a copy run on a
// blocking worker without it. A refused copy is an answer ({"ok": false,
// "refused": ...}), never a failure, and leaves the store untouched.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <atomic>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>
#include <vector>

#include "app/account/accounts.hpp"
#include "app/base/folders.hpp"
#include "app/copy/descriptor.hpp"
#include "app/copy/format.hpp"
#include "app/copy/make.hpp"
#include "app/copy/open.hpp"
#include "app/copy/place.hpp"
#include "app/copy/places.hpp"
#include "app/digest/digest.hpp"
#include "app/pages/base64.hpp"
#include "app/providers/client.hpp"
#include "app/runtime/watch.hpp"
#include "app/service/service.hpp"
#include "app/store/copy_check/copies.hpp"
#include "app/store/copy_check/copy_entry.hpp"
#include "app/store/store.hpp"
#include "app/window/window.hpp"
#include "core/support/result.hpp"
#include "core/json/members.hpp"

namespace lumaro::service {
namespace fs = std::filesystem;

namespace {

// Whose data a copy holds.
struct CopyOwner {
  std::string id;
  std::string shown;
  fs::path folder;
};

const json::Value* member(const json::Value& args, std::string_view key) {
  if (!args.is_object()) return nullptr;
  const auto found = args.find(key);
  return found == args.end() ? nullptr : &*found;
}

std::string text_or_empty(const json::Value& args, std::string_view key) {
  const json::Value* value = member(args, key);
  return value != nullptr && value->is_string() ? value->get<std::string>() : std::string();
}

// A whole number within the signed 64-bit range, else none.
std::optional<std::int64_t> integer(const json::Value& args, std::string_view key) {
  return json::int64_member(args, key);
}

json::Value null_or(const std::optional<std::int64_t>& value) { return value ? json::Value(*value) : json::Value(); }

// Whose data a copy holds: the open folder, and the id and shown name the
// account's status record gives (each empty unless it is text).
app::Result<CopyOwner> copy_owner(account::Account& account) {
  const std::optional<fs::path> folder = account.folder();
  if (!folder) return std::unexpected(model::AppError("signed_out", "No account is open on this device."));
  const json::Value status = account.status();
  CopyOwner owner;
  owner.folder = *folder;
  owner.id = text_or_empty(status, "account");
  owner.shown = text_or_empty(status, "shown");
  return owner;
}

// The account's local values: the object its "local.json" keeps, as the
// account's own preferences read it.
json::Value local_values(const fs::path& folder) { return accounts::local_read(folder)["values"]; }

model::AppError worker_failed() { return model::AppError("copy_error", "The copy work ended without an answer."); }

// A restore into a store that waits for room, as the store's other roads say
// a full disk.
model::AppError no_room() { return model::AppError("storage_unwritable", "There is no room left on the disk."); }

json::Value made_answer(const copy::MadeFile& made) {
  json::Value out = json::Value::object();
  out["ok"] = true;
  out["path"] = made.path.string();
  out["name"] = made.name;
  out["bytes"] = made.bytes;
  out["made"] = made.first.made;
  out["pages"] = made.first.pages;
  out["photographs"] = made.first.photographs;
  out["withPhotographs"] = made.first.with_photographs;
  return out;
}

// A decimal integer within the signed 64-bit range, with an optional sign.
std::optional<std::int64_t> request_number(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::size_t at = (text[0] == '+' || text[0] == '-') ? 1 : 0;
  if (at == text.size()) return std::nullopt;
  for (std::size_t i = at; i < text.size(); ++i)
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
  try {
    std::size_t used = 0;
    const long long n = std::stoll(std::string(text), &used);
    if (used != text.size()) return std::nullopt;
    return static_cast<std::int64_t>(n);
  } catch (...) {
    return std::nullopt;
  }
}

}  // namespace

fs::path AppService::copies_place() const { return copies_place_ ? *copies_place_ : copy::folder(); }

app::Result<store::ExportSnapshot> AppService::export_snapshot(std::string_view notebook_id,
                                                                std::shared_ptr<const std::atomic<bool>> cancel) {
  StoreGuard guard = LUMARO_TRY(store());
  if (!guard->wants_room()) return guard->export_snapshot(notebook_id, std::move(cancel));
  // A store read only for want of room is read by its own connection alone:
  // the export reads a snapshot of it made in the copies place, which is not
  // the full disk, and gone with the export's view.
  auto work = std::make_shared<copy::Work>(LUMARO_TRY(copy::Work::create(copies_place())));
  const fs::path spare = work->path() / copy::kStoreName;
  return guard->export_snapshot_at(notebook_id, std::move(cancel), spare, std::move(work));
}

namespace {

Answer sizes(AppService& service) {
  const store::CopySizes sizes = LUMARO_TRY([&]() -> app::Result<store::CopySizes> {
    StoreGuard guard = LUMARO_TRY(service.store());
    return guard->copy_sizes();
  }());
  const CopyOwner owner = LUMARO_TRY(copy_owner(service.account()));
  const copy::Copies copies = copy::copies_read(owner.folder);
  json::Value out = json::Value::object();
  out["pages"] = sizes.notebook_count;
  out["photographs"] = sizes.photograph_count;
  out["withPhotographs"] = sizes.bytes_with_photographs;
  out["withoutPhotographs"] = sizes.bytes_without_photographs;
  out["lastMade"] = null_or(copies.last_made);
  out["pagesAtLast"] = null_or(copies.pages_at_last);
  return out;
}

Answer kept(AppService& service, const json::Value& args) {
  const CopyOwner owner = LUMARO_TRY(copy_owner(service.account()));
  LUMARO_CHECK(copy::copies_write(owner.folder, copy::Copies{integer(args, "made"), integer(args, "pages")}));
  json::Value out = json::Value::object();
  out["ok"] = true;
  return out;
}

Answer receive(const fs::path& place, const json::Value& args) {
  std::string id = text_or_empty(args, "id");
  if (id.empty()) id = digest::uuid_v4();
  LUMARO_TRY(copy::received_in(place, id));
  const std::optional<std::int64_t> given = integer(args, "offset");
  const std::uint64_t offset = given && *given >= 0 ? static_cast<std::uint64_t>(*given) : 0;
  const std::optional<std::vector<std::uint8_t>> bytes = pages::base64_decode(text_or_empty(args, "bytes"));
  if (!bytes) return std::unexpected(model::AppError("invalid_request", "These bytes are not one."));
  const copy::ReceivedPart part = LUMARO_TRY(copy::receive_part(
      place, id, offset, std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size())));
  json::Value out = json::Value::object();
  if (const auto* written = std::get_if<copy::Written>(&part)) {
    out["ok"] = true;
    out["id"] = id;
    out["received"] = written->length;
  } else if (const auto* wrong = std::get_if<copy::WrongOffset>(&part)) {
    out["ok"] = false;
    out["refused"] = "offset";
    out["received"] = wrong->length;
  } else {
    // A copy is bounded in size: a part that would take it past the bound is
    // refused like a part out of place, and nothing is written.
    out["ok"] = false;
    out["refused"] = "size";
    out["received"] = std::get<copy::TooLarge>(part).length;
  }
  return out;
}

struct Making {
  CopyOwner owner;
  store::SnapshotSource source;
  copy::Values documents;
  bool with_photographs = true;
  std::string day;
  std::string id;
  std::int64_t made = 0;
  std::optional<copy::MadeFolder> folder;
};

app::Result<Making> making(AppService& service, const fs::path& place, const json::Value& args) {
  Making out;
  out.owner = LUMARO_TRY(copy_owner(service.account()));
  out.source = LUMARO_TRY([&]() -> app::Result<store::SnapshotSource> {
    StoreGuard guard = LUMARO_TRY(service.store());
    store::SnapshotSource source = guard->snapshot_source();
    // A store read only for want of room is read by its own connection
    // alone: the snapshot is taken through it, the store held meanwhile.
    if (guard->wants_room())
      source.through = [held = service.weak_from_this()](const fs::path& target, bool with_photographs,
                                                         std::shared_ptr<const std::atomic<bool>> cancel)
          -> app::Result<std::uint32_t> {
        const std::shared_ptr<AppService> owner = held.lock();
        if (!owner) return std::unexpected(worker_failed());
        StoreGuard store = LUMARO_TRY(owner->store());
        return store->snapshot_here(target, with_photographs, std::move(cancel));
      };
    return source;
  }());
  const json::Value values = local_values(out.owner.folder);
  out.documents = copy::Values{copy::pick(values, copy::kLearningKeys), copy::pick(values, copy::kSettingsKeys)};
  const json::Value* photographs = member(args, "withPhotographs");
  out.with_photographs = !(photographs != nullptr && photographs->is_boolean() && !photographs->get<bool>());
  out.day = text_or_empty(args, "day");
  out.id = text_or_empty(args, "id");
  out.made = account::now().value_or(0);
  out.folder.emplace(LUMARO_TRY(copy::made_folder_in(place)));
  return out;
}

// The copy the online service makes of a store kept online, written into a
// new owner-only file of the made folder as it arrives. A call-off stops the
// exchange (through `stop`, which the client watches); the file is removed
// by the caller on any failure.
class CopyFile final : public providers::Receiver {
 public:
  CopyFile(fs::path folder, copy::Flag cancel, service::WatchSender stop)
      : folder_(std::move(folder)), cancel_(std::move(cancel)), stop_(std::move(stop)) {}

  Flow head(const providers::Head& head) override {
    answered_ = true;
    if (head.status < 200 || head.status > 299) {
      failure_ = model::AppError("copy_error", "The service did not make the copy.");
      return Flow::Stop;
    }
    name_ = copy::downloaded_name(head.header("content-disposition"));
    path_ = folder_ / name_;
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd_ < 0) {
      failure_ = unkept(errno);
      return Flow::Stop;
    }
    return Flow::More;
  }

  Flow chunk(std::string_view bytes) override {
    if (cancel_->load()) return Flow::Stop;
    if (fd_ < 0) return Flow::Stop;
    // No copy is larger than a received one may be.
    if (bytes.size() > copy::kReceivedLimit - written_) {
      failure_ = unkept(ENOSPC);
      return Flow::Stop;
    }
    while (!bytes.empty()) {
      const ssize_t put = ::write(fd_, bytes.data(), bytes.size());
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) {
        failure_ = unkept(put == 0 ? ENOSPC : errno);
        return Flow::Stop;
      }
      bytes.remove_prefix(static_cast<std::size_t>(put));
      written_ += static_cast<std::uint64_t>(put);
    }
    return Flow::More;
  }

  void idle() override {
    if (cancel_->load()) stop_.send(true);
  }

  // Flushes the file to the disk and closes it; the failure of either.
  std::optional<model::AppError> close() {
    if (fd_ < 0) return std::nullopt;
    const int synced = base::sync_file(fd_, path_).value();
    const int closed = ::close(fd_) == 0 ? 0 : errno;
    fd_ = -1;
    if (synced != 0 || closed != 0) return unkept(synced != 0 ? synced : closed);
    return std::nullopt;
  }
  ~CopyFile() override { (void)close(); }

  // A file of the copy the disk did not take, answered as a copy made here
  // is (a full disk: no room).
  static model::AppError unkept(int error) { return copy::failure(std::error_code(error, std::generic_category())); }

  bool answered() const { return answered_; }
  bool canceled() const { return cancel_->load(); }
  const std::optional<model::AppError>& failure() const { return failure_; }
  const fs::path& path() const { return path_; }
  const std::string& name() const { return name_; }
  std::uint64_t written() const { return written_; }

 private:
  fs::path folder_;
  copy::Flag cancel_;
  service::WatchSender stop_;
  bool answered_ = false;
  std::optional<model::AppError> failure_;
  std::string name_;
  fs::path path_;
  int fd_ = -1;
  std::uint64_t written_ = 0;
};

// Fetches the copy the online service makes into the made folder and reads
// its first entry. It arrives in a work folder and takes its name in the made
// folder only once it has all come and is on the disk, so that a download cut
// short leaves nothing under a copy's name. On any failure the folder goes
// with what was written.
app::Result<copy::MadeFile> download_copy(account::Account& account, const fs::path& folder, bool with_photographs,
                                          std::string_view id) {
  const copy::Registration registered(id);
  auto [stop, stopped] = service::watch();
  app::Result<copy::Work> work = copy::Work::create(folder);
  if (!work) {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    return std::unexpected(std::move(work.error()));
  }
  CopyFile file(work->path(), registered.flag(), stop);
  const std::string path = std::string("/v1/notebook/copy?photographs=") + (with_photographs ? "yes" : "no");
  const std::optional<providers::Ended> ended = account.fetch(path, file, stopped, std::chrono::seconds(1800));
  const std::optional<model::AppError> unclosed = file.close();
  app::Result<copy::MadeFile> out = [&]() -> app::Result<copy::MadeFile> {
    if (!ended) return std::unexpected(model::AppError("signed_out", "Enter your account to open your pages."));
    if (file.canceled()) return std::unexpected(model::AppError("copy_canceled", "The copy was called off. No file was left."));
    if (file.failure()) return std::unexpected(*file.failure());
    if (!file.answered()) return std::unexpected(model::AppError("offline", "The copy needs the network."));
    if (ended->how != providers::Ended::How::Finished)
      return std::unexpected(model::AppError("offline", "The copy stopped coming."));
    if (unclosed) return std::unexpected(*unclosed);
    copy::MadeFile made;
    made.path = folder / file.name();
    made.name = file.name();
    made.bytes = file.written();
    made.first = LUMARO_TRY(copy::first_of(file.path()));
    if (::link(file.path().c_str(), made.path.c_str()) != 0) return std::unexpected(CopyFile::unkept(errno));
    // As a copy made here: answered made only once its name is on the disk.
    LUMARO_CHECK(copy::sync_folder(folder));
    return made;
  }();
  if (!out) {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }
  return out;
}

struct Reading {
  fs::path path;
  CopyOwner owner;
};

app::Result<Reading> reading(AppService& service, const fs::path& place, const json::Value& args) {
  Reading out;
  out.path = LUMARO_TRY(copy::received_in(place, text_or_empty(args, "id")));
  out.owner = LUMARO_TRY(copy_owner(service.account()));
  return out;
}

// A copy whose notebooks would bring in a command, a record or an upload under
// an identifier the store already holds for another notebook is refused as
// broken: it cannot be a copy of this account's notebooks as they were kept.
Answer clashing() { return copy::Refused{copy::Refused::Kind::Broken, {}}.answer(); }

Answer read_answer(AppService& service, const copy::Opened& copy) {
  const fs::path database = copy.work.path() / copy::kOpenedStoreName;
  bool clashes = false;
  const store::CopyComparison comparison = LUMARO_TRY([&]() -> app::Result<store::CopyComparison> {
    StoreGuard guard = LUMARO_TRY(service.store());
    store::CopyComparison compared = LUMARO_TRY(guard->copy_compare(database));
    clashes = LUMARO_TRY(store::copy::clashes(*guard, database, compared.missing_ids));
    return compared;
  }());
  if (clashes) return clashing();
  json::Value out = json::Value::object();
  out["ok"] = true;
  out["made"] = copy.first.made;
  out["app"] = copy.first.app;
  out["shown"] = copy.first.account.shown;
  out["pages"] = copy.first.pages;
  out["photographs"] = copy.first.photographs;
  out["withPhotographs"] = copy.first.with_photographs;
  out["missing"] = comparison.missing_ids.size();
  out["kept"] = comparison.kept_ids.size();
  return out;
}

Answer restore_answer(AppService& service, const copy::Opened& copy, const Reading& received) {
  const fs::path database = copy.work.path() / copy::kOpenedStoreName;
  struct Restored {
    std::size_t kept = 0;
    std::vector<std::string> entered;
    std::int64_t total = 0;
    bool clashes = false;
    bool unconfirmed = false;  // in the store, but the disk refused to confirm them
  };
  const Restored restored = LUMARO_TRY([&]() -> app::Result<Restored> {
    StoreGuard guard = LUMARO_TRY(service.store());
    Restored out;
    const store::CopyComparison comparison = LUMARO_TRY(guard->copy_compare(database));
    out.kept = comparison.kept_ids.size();
    out.clashes = LUMARO_TRY(store::copy::clashes(*guard, database, comparison.missing_ids));
    if (out.clashes) return out;
    // A store read only for want of room takes nothing in: the copy stays
    // received, to be restored once there is room.
    if (guard->wants_room() && !comparison.missing_ids.empty()) return std::unexpected(no_room());
    store::CopyRestored entered = LUMARO_TRY(guard->copy_restore(database));
    out.entered = std::move(entered.entered);
    out.unconfirmed = entered.unconfirmed;
    out.total = LUMARO_TRY(guard->copy_sizes()).notebook_count;
    return out;
  }());
  if (restored.clashes) return clashing();
  // The notebooks are in the store from here on: what follows only records
  // them beside it, and a record that could not be kept is said as a warning
  // of an answer that still says they entered.
  bool recorded = true;
  const fs::path& folder = received.owner.folder;
  if (copy.readings.is_object() && !restored.entered.empty()) {
    const std::map<std::int64_t, std::string> links = accounts::readings_read(folder);
    std::vector<std::pair<std::int64_t, std::string>> added;
    for (const auto& [key, value] : copy.readings.items()) {
      const std::optional<std::int64_t> request = request_number(key);
      if (!request || !value.is_string() || links.contains(*request)) continue;
      const std::string notebook = value.get<std::string>();
      if (std::find(restored.entered.begin(), restored.entered.end(), notebook) == restored.entered.end()) continue;
      added.emplace_back(*request, notebook);
    }
    if (!added.empty() && !accounts::readings_link_many(folder, added)) recorded = false;
  }
  if (!restored.entered.empty() && restored.total <= static_cast<std::int64_t>(restored.entered.size())) {
    const copy::Copies copies = copy::copies_read(folder);
    if ((!copies.last_made || *copies.last_made < copy.first.made) &&
        !copy::copies_write(folder, copy::Copies{copy.first.made, copy.first.pages}))
      recorded = false;
  }
  copy::forget_received(received.path);

  json::Value out = json::Value::object();
  out["ok"] = true;
  out["entered"] = restored.entered.size();
  out["enteredIds"] = restored.entered;
  out["kept"] = restored.kept;
  out["total"] = restored.total;
  out["learnt"] = copy.learning;
  if (restored.unconfirmed) {
    out["durability"] = "unconfirmed";
    out["warning"] = "The pages are in place, but the disk could not confirm that they are kept.";
  } else if (!recorded) {
    out["durability"] = "unconfirmed";
    out["warning"] = "The pages are in place, but the record of this copy could not be kept.";
  }
  return out;
}

}  // namespace

app::Result<json::Value> AppService::forward_copy(std::string_view name, const json::Value& args,
                                                  const std::function<void(const json::Value&)>& sink) {
  const auto forward = [&](std::string_view command, const json::Value& given) {
    return window::forward(*account_, command, given, sink, offline_);
  };
  const std::string id = text_or_empty(args, "id");
  const app::Result<fs::path> path = copy::received_in(copies_place(), id);
  struct stat entry {};
  if (!path || ::lstat(path->c_str(), &entry) != 0 || !S_ISREG(entry.st_mode)) return forward(name, args);
  if (copy::is_export(*path)) {
    copy::forget_received(*path);
    return copy::Refused{copy::Refused::Kind::Export, {}}.answer();
  }
  // Sent once: the restore after a read names the copy the read sent (a
  // record that cannot be read only sends it again).
  std::optional<std::string> online;
  if (auto sent = sent_copies_.lock())
    if (const auto found = (*sent)->find(id); found != (*sent)->end()) online = found->second;
  if (!online) {
    const copy::Descriptor file(::open(path->c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (file.get() < 0) return std::unexpected(copy::failure(std::error_code(errno, std::generic_category())));
    // In pieces of 1 MiB, as the page sends a chosen file; an empty copy is one
    // empty piece.
    constexpr std::size_t kPiece = 1u << 20;
    std::vector<std::uint8_t> piece(kPiece);
    std::string sent_id;
    std::uint64_t offset = 0;
    for (bool first = true;; first = false) {
      std::size_t got = 0;
      while (got < kPiece) {
        const ssize_t read = ::read(file.get(), piece.data() + got, kPiece - got);
        if (read < 0 && errno == EINTR) continue;
        if (read < 0) return std::unexpected(copy::failure(std::error_code(errno, std::generic_category())));
        if (read == 0) break;
        got += static_cast<std::size_t>(read);
      }
      if (got == 0 && !first) break;
      json::Value part = json::Value::object();
      part["id"] = sent_id;
      part["offset"] = offset;
      part["bytes"] = pages::base64_encode(std::span<const std::uint8_t>(piece.data(), got));
      json::Value taken = LUMARO_TRY(forward("copy_receive", part));
      const json::Value* ok = member(taken, "ok");
      const json::Value* given = member(taken, "id");
      // A refused piece is the answer: the copy was not taken in.
      if (ok == nullptr || !ok->is_boolean() || !ok->get<bool>() || given == nullptr || !given->is_string() ||
          given->get<std::string>().empty())
        return taken;
      sent_id = given->get<std::string>();
      offset += got;
      if (got < kPiece) break;
    }
    online = sent_id;
    if (auto sent = sent_copies_.lock()) (*sent)->insert_or_assign(id, sent_id);
  }
  json::Value onward = args;
  onward["id"] = *online;
  json::Value answer = LUMARO_TRY(forward(name, onward));
  // As on this device: a restored copy has had its use, and so has one the
  // online notebook finds broken; a newer or another account's copy stays.
  const json::Value* ok = member(answer, "ok");
  const json::Value* refused = member(answer, "refused");
  const bool restored = name == "copy_restore" && ok != nullptr && ok->is_boolean() && ok->get<bool>();
  const bool broken = refused != nullptr && refused->is_string() && refused->get<std::string>() == "broken";
  if (restored || broken) {
    copy::forget_received(*path);
    if (auto sent = sent_copies_.lock()) (*sent)->erase(id);
  }
  return answer;
}

Task<Answer> AppService::copy_command(std::string name, json::Value args) {
  const fs::path place = copies_place();
  if (name == "copy_sizes") co_return sizes(*this);
  if (name == "copy_kept") co_return kept(*this, args);
  if (name == "copy_receive") co_return receive(place, args);
  if (name == "copy_cancel") {
    const std::string id = text_or_empty(args, "id");
    copy::cancel(id);
    // A received copy the learner set aside is called off by its id too: it
    // leaves the copies place now rather than at the next start.
    if (const app::Result<fs::path> received = copy::received_in(place, id)) {
      copy::forget_received(*received);
      if (auto sent = sent_copies_.lock()) (*sent)->erase(id);
    }
    json::Value out = json::Value::object();
    out["ok"] = true;
    co_return out;
  }

  // A command killed before it ended left its work folder (a snapshot of the
  // whole store) behind: none outlives the next copy command.
  if (name == "copy_make" || name == "copy_read" || name == "copy_restore") copy::sweep_leftovers(place);

  if (name == "copy_make") {
    // A store kept online is copied by the online service.
    if (account_->remote()) {
      const json::Value* photographs = member(args, "withPhotographs");
      const bool with = !(photographs != nullptr && photographs->is_boolean() && !photographs->get<bool>());
      app::Result<copy::MadeFolder> folder = copy::made_folder_in(place);
      if (!folder) co_return std::unexpected(std::move(folder.error()));
      auto answer = std::make_shared<std::optional<app::Result<copy::MadeFile>>>();
      std::move_only_function<void()> job = [answer, self = shared_from_this(), folder = std::move(*folder), with,
                                             id = text_or_empty(args, "id")] {
        answer->emplace(download_copy(self->account(), folder.path(), with, id));
      };
      Task<bool> work = offload(std::move(job));
      const bool completed = co_await work;
      if (!completed || !*answer) co_return std::unexpected(worker_failed());
      if (!**answer) co_return std::unexpected(std::move((*answer)->error()));
      co_return made_answer(***answer);
    }
    app::Result<Making> prepared = making(*this, place, args);
    if (!prepared) co_return std::unexpected(std::move(prepared.error()));
    auto answer = std::make_shared<std::optional<app::Result<copy::MadeFile>>>();
    // Named, not temporaries of the co_await expression (which g++ 12 frees twice).
    std::move_only_function<void()> job = [answer, job = std::move(*prepared)]() mutable {
      answer->emplace(copy::make(job.source, job.owner.folder, copy::Made{job.owner.id, job.owner.shown},
                                 job.documents, job.with_photographs, job.day, job.made, job.folder->path(), job.id));
      if (!**answer) {
        std::error_code ignored;
        fs::remove_all(job.folder->path(), ignored);
      }
    };
    Task<bool> work = offload(std::move(job));
    const bool completed = co_await work;
    if (!completed || !*answer) co_return std::unexpected(worker_failed());
    if (!**answer) co_return std::unexpected(std::move((*answer)->error()));
    co_return made_answer(***answer);
  }

  if (name == "copy_read" || name == "copy_restore") {
    app::Result<Reading> received = reading(*this, place, args);
    if (!received) co_return std::unexpected(std::move(received.error()));
    auto opened = std::make_shared<std::optional<app::Result<std::expected<copy::Opened, copy::Refused>>>>();
    std::move_only_function<void()> job = [opened, path = received->path, id = received->owner.id, place] {
      opened->emplace(copy::open(path, id, place));
    };
    Task<bool> work = offload(std::move(job));
    const bool completed = co_await work;
    if (!completed || !*opened) co_return std::unexpected(worker_failed());
    if (!**opened) co_return std::unexpected(std::move((*opened)->error()));
    const std::expected<copy::Opened, copy::Refused>& outcome = ***opened;
    if (!outcome) {
      // A copy that does not prove whole never will: its bytes only grow as
      // parts come, and the page chooses another file. It goes now rather
      // than lie in the cache until the next start. A newer or another
      // account's copy stays, for after an update or a change of account. An
      // export is no copy and never becomes one: it goes too (the learner's
      // own file stays where it is).
      const copy::Refused::Kind kind = outcome.error().kind;
      if (kind == copy::Refused::Kind::Broken || kind == copy::Refused::Kind::Export)
        copy::forget_received(received->path);
      co_return outcome.error().answer();
    }
    if (name == "copy_read") co_return read_answer(*this, *outcome);
    co_return restore_answer(*this, *outcome, *received);
  }

  co_return std::unexpected(unknown_command());
}

}  // namespace lumaro::service
