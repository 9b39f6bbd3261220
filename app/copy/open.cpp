#include "app/copy/open.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <system_error>

#include "app/base/connection.hpp"
#include "app/copy/descriptor.hpp"
#include "app/copy/places.hpp"
#include "app/digest/digest.hpp"
#include "app/store/store.hpp"
#include "app/zip/zip.hpp"
#include "core/support/result.hpp"

namespace lumaro::copy {
namespace fs = std::filesystem;

namespace {

using Kind = Refused::Kind;

std::unexpected<Refused> refuse(Kind kind, std::string shown = {}) { return std::unexpected(Refused{kind, std::move(shown)}); }
std::unexpected<Refused> broken() { return refuse(Kind::Broken); }

// What the format member says before the rest is read: a whole number not
// below 0, else broken; 2 or more, newer.
std::optional<Refused> judge_format(const json::Value& value) {
  if (!value.is_object()) return Refused{Kind::Broken, {}};
  const auto found = value.find("format");
  if (found == value.end() || !found->is_number()) return Refused{Kind::Broken, {}};
  if (found->is_number_float()) {
    const double f = found->get<double>();
    if (!std::isfinite(f) || f < 0 || std::floor(f) != f) return Refused{Kind::Broken, {}};
    if (f >= 2) return Refused{Kind::Newer, {}};
    return std::nullopt;
  }
  if (found->is_number_unsigned()) {
    if (found->get<std::uint64_t>() >= 2) return Refused{Kind::Newer, {}};
    return std::nullopt;
  }
  if (found->get<std::int64_t>() < 0) return Refused{Kind::Broken, {}};
  if (found->get<std::int64_t>() >= 2) return Refused{Kind::Newer, {}};
  return std::nullopt;
}

// The unpacked database before the store's own code opens it: read-only,
// defended, whole by SQLite's integrity check, of a schema this build reads,
// and with no trigger, view or virtual table that could run when the store
// writes to it or reads it.
std::optional<Refused> vet(const fs::path& database) {
  auto connection = base::Connection::open(database, base::Connection::Access::ReadOnly);
  if (!connection) return Refused{Kind::Broken, {}};
  if (!store::copy::defend(*connection)) return Refused{Kind::Broken, {}};
  const auto text = [](const base::Row& row) { return row.get<std::string>(0); };
  const auto number = [](const base::Row& row) { return row.get<std::int64_t>(0); };
  const auto check = connection->query_row("PRAGMA integrity_check(1)", {}, text);
  if (!check || *check != "ok") return Refused{Kind::Broken, {}};
  const auto version = connection->query_row("PRAGMA user_version", {}, number);
  if (!version) return Refused{Kind::Broken, {}};
  if (*version < 0 || *version > static_cast<std::int64_t>(kStore)) return Refused{Kind::Newer, {}};
  const auto active = connection->query_row(
      "SELECT COUNT(*) FROM sqlite_master WHERE type IN ('trigger','view') OR sql LIKE 'CREATE VIRTUAL%'", {}, number);
  if (!active || *active != 0) return Refused{Kind::Broken, {}};
  return std::nullopt;
}

app::Result<json::Value> document(const zip::Reader& reader, std::string_view name) {
  const zip::Result<const zip::Entry*> entry = reader.find(name);
  if (!entry) return std::unexpected(failure(entry.error().text));
  zip::Result<std::string> bytes = reader.read_whole(**entry, kMaxFirst);
  if (!bytes) return std::unexpected(failure(bytes.error().text));
  return parse_strict(*bytes).value_or(json::Value());
}

}  // namespace

json::Value Refused::answer() const {
  json::Value out = json::Value::object();
  out["ok"] = false;
  out["refused"] = kind == Kind::Newer ? "newer" : kind == Kind::Broken ? "broken" : "account";
  if (kind == Kind::OtherAccount) out["shown"] = shown;
  return out;
}

std::expected<First, Refused> read(const fs::path& path, std::string_view account_id) {
  const Descriptor file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (file.get() < 0) return broken();
  zip::Result<zip::Reader> reader = zip::Reader::open(file.get());
  if (!reader || reader->entries().empty()) return broken();
  const zip::Entry& head = reader->entries().front();
  if (head.name != kFirstName || head.size > kMaxFirst) return broken();
  zip::Result<std::string> text = reader->read_whole(head, kMaxFirst);
  if (!text) return broken();
  const std::optional<json::Value> parsed = parse_strict(*text);
  if (!parsed) return broken();
  if (std::optional<Refused> format = judge_format(*parsed)) return std::unexpected(*format);
  std::optional<First> first = read_first(*parsed);
  if (!first) return broken();
  if (first->store > kStore) return refuse(Kind::Newer);
  if (reader->entries().size() != first->entries.size() + 1) return broken();
  for (const Entry& listed : first->entries) {
    const zip::Result<const zip::Entry*> entry = reader->find(listed.name);
    if (!entry || (*entry)->size != listed.bytes) return broken();
    digest::Sha256 digest;
    std::uint64_t count = 0;
    const zip::Result<void> done = reader->read(**entry, [&](std::string_view bytes) -> zip::Result<void> {
      digest.update(bytes);
      count += bytes.size();
      return {};
    });
    if (!done || count != listed.bytes || digest.hex() != listed.sha256) return broken();
  }
  if (first->account.id != account_id) return refuse(Kind::OtherAccount, first->account.shown);
  return std::move(*first);
}

app::Result<std::expected<Opened, Refused>> open(const fs::path& path, std::string_view account_id,
                                                 const fs::path& folder) {
  std::expected<First, Refused> first = read(path, account_id);
  if (!first) return std::expected<Opened, Refused>(std::unexpected(first.error()));
  Work work = LUMARO_TRY(Work::create(folder));
  const Descriptor file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (file.get() < 0) return std::unexpected(errno_failure());
  zip::Result<zip::Reader> reader = zip::Reader::open(file.get());
  if (!reader) return std::unexpected(failure(reader.error().text));
  const zip::Result<const zip::Entry*> entry = reader->find(kStoreName);
  if (!entry) return std::unexpected(failure(entry.error().text));
  const fs::path database = work.path() / kOpenedStoreName;
  {
    const Descriptor out(::open(database.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (out.get() < 0) return std::unexpected(errno_failure());
    const zip::Result<void> copied = reader->read(**entry, [&](std::string_view bytes) -> zip::Result<void> {
      while (!bytes.empty()) {
        const ssize_t put = ::write(out.get(), bytes.data(), bytes.size());
        if (put < 0) {
          if (errno == EINTR) continue;
          return std::unexpected(zip::system_error(errno));
        }
        bytes.remove_prefix(static_cast<std::size_t>(put));
      }
      return {};
    });
    if (!copied) return std::unexpected(failure(copied.error().text));
  }
  json::Value learning = LUMARO_TRY(document(*reader, kLearningName));
  json::Value readings = LUMARO_TRY(document(*reader, kReadingsName));
  if (std::optional<Refused> vetted = vet(database)) return std::expected<Opened, Refused>(std::unexpected(*vetted));
  {
    app::Result<store::Store> opened = store::Store::open_untrusted(work.path());
    if (!opened) {
      const Kind kind = opened.error().code == "newer_schema" ? Kind::Newer : Kind::Broken;
      return std::expected<Opened, Refused>(std::unexpected(Refused{kind, {}}));
    }
  }
  return std::expected<Opened, Refused>(Opened{std::move(work), std::move(*first), std::move(learning), std::move(readings)});
}

app::Result<First> first_of(const fs::path& path) {
  const Descriptor file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (file.get() < 0) return std::unexpected(errno_failure());
  zip::Result<zip::Reader> reader = zip::Reader::open(file.get());
  if (!reader) return std::unexpected(failure(reader.error().text));
  const zip::Result<const zip::Entry*> entry = reader->find(kFirstName);
  if (!entry) return std::unexpected(failure(entry.error().text));
  if ((*entry)->size > kMaxFirst) return std::unexpected(failure("The copy's first entry is too large."));
  zip::Result<std::string> text = reader->read_whole(**entry, kMaxFirst);
  if (!text) return std::unexpected(failure(text.error().text));
  const std::optional<json::Value> parsed = parse_strict(*text);
  std::optional<First> first = parsed ? read_first(*parsed) : std::nullopt;
  if (!first) return std::unexpected(model::AppError(model::kInvalidData, std::string(model::kInvalidDataMessage)));
  return std::move(*first);
}

}  // namespace lumaro::copy
