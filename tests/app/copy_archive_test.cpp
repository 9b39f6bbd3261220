// The export archive of one notebook and whole-store copies: made, read back
// by real ZIP readers, proved, received, restored, refused when damaged or
// hostile, and called off without leaving a file.
#include <fcntl.h>
#include <linux/perf_event.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include "app/account/accounts.hpp"
#include "app/base/connection.hpp"
#include "app/copy/format.hpp"
#include "app/copy/make.hpp"
#include "app/copy/open.hpp"
#include "app/copy/places.hpp"
#include "app/digest/digest.hpp"
#include "app/pages/base64.hpp"
#include "app/store/archive.hpp"
#include "app/store/copy_check/copies.hpp"
#include "app/store/copy_check/copy_entry.hpp"
#include "app/store/frame/notebook.hpp"
#include "app/store/store.hpp"
#include "app/zip/zip.hpp"
#include "bench/support/instructions.hpp"
#include "tests/support/disk_faults.hpp"
#include "tests/support/folder_flushes.hpp"
#include "tests/support/service_fixture.hpp"
#include "tests/support/temp_dir.hpp"

namespace lumaro::copy {
namespace copy_archive_test {
namespace {

namespace fs = std::filesystem;
using testing::ok;
using testing::ServiceFixture;

std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void spill(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::pair<int, std::string> run(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return {-1, {}};
  std::array<char, 4096> buffer{};
  while (const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), pipe)) out.append(buffer.data(), got);
  const int status = ::pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

std::string create_notebook(ServiceFixture& fixture, const std::string& title) {
  auto made = fixture.run("create_notebook", {{"commandId", "create-" + title}, {"title", title}});
  if (!made) throw std::runtime_error("create_notebook failed: " + made.error().code);
  return (*made)["notebook"]["id"].get<std::string>();
}

// An image asset of the notebook, written straight into the store.
void add_image(ServiceFixture& fixture, const std::string& notebook, const std::string& id, const std::string& bytes,
               const std::string& mime, std::optional<std::string> sha256 = std::nullopt) {
  auto guard = fixture.service().store();
  ASSERT_TRUE(guard);
  const std::string digest = sha256.value_or(digest::sha256_hex(bytes));
  json::Value data = {{"id", id},          {"notebookId", notebook}, {"sha256", digest}, {"mime", mime},
                      {"byteLength", bytes.size()}, {"width", 1},  {"height", 1}};
  const std::vector<std::uint8_t> blob(bytes.begin(), bytes.end());
  auto inserted = (*guard)->connection().execute(
      "INSERT INTO image_assets(id,notebook_id,sha256,data,bytes) VALUES(?1,?2,?3,?4,?5)",
      {id, notebook, digest, json::write(data), blob});
  ASSERT_TRUE(inserted) << inserted.error().display();
}

std::string pattern_bytes(std::size_t size, unsigned seed) {
  std::string out(size, '\0');
  std::mt19937 random(seed);
  for (char& c : out) c = static_cast<char>(random());
  return out;
}

// ---- the export archive ----

app::Status export_to(ServiceFixture& fixture, const std::string& notebook, const fs::path& path,
                      std::shared_ptr<std::atomic<bool>> cancel = std::make_shared<std::atomic<bool>>(false)) {
  auto snapshot = fixture.service().export_snapshot(notebook, cancel);
  if (!snapshot) return std::unexpected(snapshot.error());
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
  app::Status written = store::ExportSnapshot::write(std::move(*snapshot), fd);
  ::close(fd);
  return written;
}

TEST(ExportArchive, HoldsTheNotebookJsonThenEveryImageReadBackByRealReaders) {
  ServiceFixture fixture;
  const std::string notebook = create_notebook(fixture, "Exported");
  const std::string exact = pattern_bytes(262144, 1), over = pattern_bytes(262145, 2);
  add_image(fixture, notebook, "asset-a", exact, "image/heif");
  add_image(fixture, notebook, "asset-b", over, "image/jpeg");
  add_image(fixture, notebook, "asset-c", "", "IMAGE/PNG");
  const fs::path path = fixture.dir() / "export.zip";
  ASSERT_TRUE(export_to(fixture, notebook, path));

  const auto [status, out] = run("unzip -t '" + path.string() + "'");
  EXPECT_EQ(status, 0) << out;
  const std::string script =
      "import sys,zipfile,json,hashlib\n"
      "z=zipfile.ZipFile(sys.argv[1])\n"
      "assert z.testzip() is None\n"
      "names=[i.filename for i in z.infolist()]\n"
      "for i in z.infolist(): assert i.compress_type==0 and i.date_time==(1980,1,1,0,0,0) and i.external_attr>>16==0o100600\n"
      "text=z.read('notebook.json').decode()\n"
      "pairs=json.loads(text,object_pairs_hook=lambda p:p)\n"
      "keys=[k for k,v in pairs]\n"
      "print(' '.join(keys[:14]))\n"
      "print(len(keys))\n"
      "doc=json.loads(text)\n"
      "print(' '.join(a['archivePath'] for a in doc['imageAssets']))\n"
      "print(' '.join(names))\n"
      "for a in doc['imageAssets']: assert hashlib.sha256(z.read(a['archivePath'])).hexdigest()==a['sha256']\n"
      "print(doc['notebook']['title'], doc['archiveVersion'], doc['exportKind'], doc['schemaVersion'])\n";
  spill(fixture.dir() / "check.py", script);
  const auto [py_status, py_out] = run("/usr/bin/python3 '" + (fixture.dir() / "check.py").string() + "' '" + path.string() + "'");
  ASSERT_EQ(py_status, 0) << py_out;
  const std::string a = digest::sha256_hex(exact), b = digest::sha256_hex(over), c = digest::sha256_hex("");
  EXPECT_EQ(py_out,
            "actionHead archiveVersion currentDraft currentQuestionDraft draftExpression editing exportKind notebook "
            "pageCollectionId pageReviewStateId paperExtent redoFrames schemaVersion strokes\n"
            "77\n"
            "assets/" + a + ".heic assets/" + b + ".jpg assets/" + c + ".bin\n"
            "notebook.json assets/" + a + ".heic assets/" + b + ".jpg assets/" + c + ".bin\n"
            "Exported 1 lumaro-archive 16\n");
}

TEST(ExportArchive, SeesTheStoreAsItStoodWhenTheSnapshotWasTaken) {
  ServiceFixture fixture;
  const std::string notebook = create_notebook(fixture, "Before");
  auto snapshot = fixture.service().export_snapshot(notebook, std::make_shared<std::atomic<bool>>(false));
  ASSERT_TRUE(snapshot);
  add_image(fixture, notebook, "later", "late bytes", "image/png");
  const fs::path path = fixture.dir() / "export.zip";
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
  ASSERT_TRUE(store::ExportSnapshot::write(std::move(*snapshot), fd));
  ::close(fd);
  const auto [status, out] = run("unzip -l '" + path.string() + "'");
  EXPECT_EQ(status, 0);
  EXPECT_NE(out.find("1 file"), std::string::npos) << out;
}

TEST(ExportArchive, RefusesBadIdsCancelsAndChecksEveryImage) {
  ServiceFixture fixture;
  const std::string notebook = create_notebook(fixture, "Checked");
  for (const std::string& id : {std::string(129, 'a'), std::string("a.b"), std::string("a b"), std::string()}) {
    auto refused = fixture.service().export_snapshot(id, nullptr);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message, "The record identifier is invalid.");
  }
  EXPECT_EQ(fixture.service().export_snapshot("no-such-notebook", nullptr).error().code, "not_found");

  const fs::path path = fixture.dir() / "export.zip";
  auto cancel = std::make_shared<std::atomic<bool>>(true);
  auto canceled = export_to(fixture, notebook, path, cancel);
  ASSERT_FALSE(canceled);
  EXPECT_EQ(canceled.error().code, "export_canceled");
  EXPECT_EQ(fs::file_size(path), 0u);

  const std::string bytes = "abc";
  std::string upper = digest::sha256_hex(bytes);
  for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  add_image(fixture, notebook, "upper", bytes, "image/png", upper);
  auto mismatched = export_to(fixture, notebook, path);
  ASSERT_FALSE(mismatched);
  EXPECT_EQ(mismatched.error().code, "export_error");
  EXPECT_EQ(mismatched.error().message, "An image checksum did not match. The archive was not published.");
}

TEST(ExportArchive, AssetPathsFollowTheExactMimeTable) {
  EXPECT_EQ(store::archive::asset_path("x", "image/jpeg"), "assets/x.jpg");
  EXPECT_EQ(store::archive::asset_path("x", "image/png"), "assets/x.png");
  EXPECT_EQ(store::archive::asset_path("x", "image/webp"), "assets/x.webp");
  EXPECT_EQ(store::archive::asset_path("x", "image/heic"), "assets/x.heic");
  EXPECT_EQ(store::archive::asset_path("x", "image/heif"), "assets/x.heic");
  for (const char* other : {"image/jpg", "IMAGE/PNG", "", "image/png "})
    EXPECT_EQ(store::archive::asset_path("x", other), "assets/x.bin") << other;
}

// ---- whole-store copies ----

// Sends a file to the service in parts, as the page does; answers the id.
std::string receive(ServiceFixture& fixture, const std::string& bytes, std::size_t part = 4096) {
  std::string id;
  std::size_t sent = 0;
  do {
    const std::string_view piece = std::string_view(bytes).substr(sent, part);
    const std::vector<std::uint8_t> raw(piece.begin(), piece.end());
    json::Value args = {{"id", id}, {"offset", sent}, {"bytes", pages::base64_encode(raw)}};
    const json::Value answer = ok(fixture.run("copy_receive", args));
    if (answer["ok"] != true) throw std::runtime_error("part refused");
    id = answer["id"].get<std::string>();
    sent += piece.size();
    EXPECT_EQ(answer["received"], sent);
  } while (sent < bytes.size());
  return id;
}

std::vector<std::string> titles(ServiceFixture& fixture) {
  auto guard = fixture.service().store();
  std::vector<std::string> out;
  auto found = (*guard)->connection().found("SELECT id||':'||title FROM notebooks ORDER BY id", {});
  for (const auto& row : found->rows) out.push_back(std::get<base::Value::Text>(row[0].kind).value);
  return out;
}

// Writes a copy file from its parts, the first entry as given.
void pack(const fs::path& path, const std::string& first, const std::vector<std::pair<std::string, std::string>>& entries) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
  zip::Writer writer(fd);
  (void)writer.start(kFirstName);
  (void)writer.write(first);
  for (const auto& [name, bytes] : entries) {
    (void)writer.start(name);
    (void)writer.write(bytes);
  }
  (void)writer.finish();
  ::close(fd);
}

// The entries of a copy file and its first entry.
struct Unpacked {
  std::string first;
  std::vector<std::pair<std::string, std::string>> entries;
};
Unpacked unpack(const fs::path& path) {
  Unpacked out;
  const int fd = ::open(path.c_str(), O_RDONLY);
  auto reader = zip::Reader::open(fd);
  for (const zip::Entry& entry : reader->entries()) {
    std::string bytes = *reader->read_whole(entry, std::uint64_t{1} << 32);
    if (entry.name == kFirstName) out.first = bytes;
    else out.entries.emplace_back(entry.name, bytes);
  }
  ::close(fd);
  return out;
}

// The first entry listing these entries, with what `change` makes of it.
std::string first_for(const std::vector<std::pair<std::string, std::string>>& entries,
                      const std::function<void(First&)>& change = [](First&) {}) {
  First first;
  first.made = 1700000000;
  first.pages = 1;
  for (const auto& [name, bytes] : entries) first.entries.push_back(Entry{name, bytes.size(), digest::sha256_hex(bytes)});
  change(first);
  return write(first);
}

TEST(CopyCommands, MakeReceiveReadAndRestoreOnlyTheMissingNotebooks) {
  ServiceFixture source;
  const std::string first = create_notebook(source, "First");
  const std::string second = create_notebook(source, "Second");
  add_image(source, first, "photo-1", pattern_bytes(70000, 3), "image/jpeg");
  // The account's own preferences travel with the copy: a learning key and a
  // setting, kept in "local.json" as the account's preferences write it.
  const std::optional<fs::path> owner = source.service().account().folder();
  ASSERT_TRUE(owner.has_value());
  ASSERT_TRUE(accounts::local_set(*owner, {{"lumaro-practice-pages", "[1]"}, {"lumaro-learning-help", "on"}}, false));

  const json::Value made = ok(source.run("copy_make", {{"day", "2025-03-14 10:20"}, {"id", "make-1"}}));
  EXPECT_EQ(made["name"], "Lumaro-copy-2025-03-14.lumaro");
  EXPECT_EQ(made["pages"], 2);
  EXPECT_EQ(made["photographs"], 1);
  EXPECT_EQ(made["withPhotographs"], true);
  const fs::path path = made["path"].get<std::string>();
  EXPECT_EQ(made["bytes"], fs::file_size(path));
  // The copy and its folder are the owner's alone.
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(fs::status(path.parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_EQ(std::distance(fs::directory_iterator(path.parent_path()), fs::directory_iterator()), 1);

  // Real readers read it; its first entry lists every other entry exactly.
  const auto [unzip_status, unzip_out] = run("unzip -t '" + path.string() + "'");
  EXPECT_EQ(unzip_status, 0) << unzip_out;
  const std::string script =
      "import sys,zipfile,json,hashlib\n"
      "z=zipfile.ZipFile(sys.argv[1])\n"
      "assert z.testzip() is None\n"
      "names=[i.filename for i in z.infolist()]\n"
      "first=json.loads(z.read('copia.json'),object_pairs_hook=lambda p:p)\n"
      "print(' '.join(names))\n"
      "print(' '.join(k for k,v in first))\n"
      "d=dict(first)\n"
      "for e in d['entries']:\n"
      "  e=dict(e); b=z.read(e['name']); assert len(b)==e['bytes'] and hashlib.sha256(b).hexdigest()==e['sha256']\n"
      "print(z.read('aprender.json').decode(), z.read('leituras.json').decode())\n";
  spill(source.dir() / "check.py", script);
  const auto [py_status, py_out] = run("/usr/bin/python3 '" + (source.dir() / "check.py").string() + "' '" + path.string() + "'");
  ASSERT_EQ(py_status, 0) << py_out;
  EXPECT_EQ(py_out,
            "copia.json paginas.sqlite3 aprender.json definicoes.json leituras.json\n"
            "format made app account pages photographs with_photographs store entries\n"
            "{\"lumaro-practice-pages\":\"[1]\"} {}\n");

  // Restored into an empty store: both notebooks come in.
  ServiceFixture target;
  const std::string own = create_notebook(target, "Own");
  const std::string id = receive(target, slurp(path));
  // A repeated part is refused with the true length.
  const json::Value again = ok(target.run("copy_receive", {{"id", id}, {"offset", 0u + 5}, {"bytes", "AAAA"}}));
  EXPECT_EQ(again["ok"], false);
  EXPECT_EQ(again["refused"], "offset");
  EXPECT_EQ(again["received"], fs::file_size(path));

  const json::Value read = ok(target.run("copy_read", {{"id", id}}));
  ASSERT_EQ(read["ok"], true) << json::write(read);
  EXPECT_EQ(read["missing"], 2);
  EXPECT_EQ(read["kept"], 0);
  EXPECT_EQ(read["app"], "0.1.7");
  const json::Value restored = ok(target.run("copy_restore", {{"id", id}}));
  EXPECT_EQ(restored["entered"], 2);
  EXPECT_EQ(restored["total"], 3);
  EXPECT_EQ(restored["kept"], 0);
  const auto after_first = titles(target);
  EXPECT_EQ(after_first.size(), 3u);
  // The received file is gone: a second restore finds nothing to prove.
  EXPECT_EQ(ok(target.run("copy_restore", {{"id", id}})), json::Value({{"ok", false}, {"refused", "broken"}}));

  // The source goes on; a second copy holds the first two and two more. Only
  // the two new ones enter, and the kept ones stay as the target has them.
  create_notebook(source, "Third");
  create_notebook(source, "Fourth");
  const fs::path later = ok(source.run("copy_make", {{"withPhotographs", false}}))["path"].get<std::string>();
  const json::Value restored_later = ok(target.run("copy_restore", {{"id", receive(target, slurp(later), 65536)}}));
  EXPECT_EQ(restored_later["entered"], 2);
  EXPECT_EQ(restored_later["kept"], 2);
  EXPECT_EQ(restored_later["total"], 5);
  auto after = titles(target);
  for (const std::string& kept : after_first) EXPECT_NE(std::find(after.begin(), after.end(), kept), after.end()) << kept;
  auto opened = target.run("open_notebook", {{"notebookId", first}});
  EXPECT_TRUE(opened) << (opened ? "" : opened.error().code);
  (void)own;
  (void)second;
}

// A table the learner imports is kept as pieces keyed by the import and the
// piece's offset: a store holding one sealed import and one begun makes a
// copy that reads and restores, and the restored notebook reads both.
TEST(CopyCommands, AStoreWithImportedTablesCopiesReadsAndRestores) {
  ServiceFixture source;
  const std::string notebook = create_notebook(source, "Census");
  const auto bytes_of = [](std::string_view text) {
    json::Value list = json::Value::array();
    for (const char c : text) list.push_back(static_cast<unsigned char>(c));
    return list;
  };
  std::int64_t revision = 1;
  const auto change = [&](const std::string& command, const std::string& id, json::Value payload) {
    const json::Value answer = ok(source.run(command, {{"commandId", id},
                                                       {"notebookId", notebook},
                                                       {"expectedRevision", revision},
                                                       {"payload", std::move(payload)}}));
    revision = answer["notebook"]["revision"].get<std::int64_t>();
  };
  const std::string table = "name,height\nAna,1.62\nRui,1.80\n";
  const std::string begun = "name,height\nEva,1.70\n";
  change("begin_data_import", "begin-sealed", {{"importId", "sealed"}, {"byteLength", table.size()}, {"name", "a.csv"}});
  change("write_data_import_chunk", "piece-sealed-0", {{"importId", "sealed"}, {"offset", 0}, {"bytes", bytes_of(table.substr(0, 12))}});
  change("write_data_import_chunk", "piece-sealed-12", {{"importId", "sealed"}, {"offset", 12}, {"bytes", bytes_of(table.substr(12))}});
  change("finish_data_import", "finish-sealed", {{"importId", "sealed"}});
  change("begin_data_import", "begin-begun", {{"importId", "begun"}, {"byteLength", begun.size() + 10}, {"name", "b.csv"}});
  change("write_data_import_chunk", "piece-begun-0", {{"importId", "begun"}, {"offset", 0}, {"bytes", bytes_of(begun)}});
  const fs::path made = ok(source.run("copy_make", json::Value::object()))["path"].get<std::string>();

  // Read and restored in the store that made it (nothing to enter) and in
  // an empty one (the notebook enters whole).
  for (const bool own : {true, false}) {
    ServiceFixture other;
    ServiceFixture& target = own ? source : other;
    const std::string id = receive(target, slurp(made));
    const json::Value read = ok(target.run("copy_read", {{"id", id}}));
    ASSERT_EQ(read["ok"], true) << json::write(read);
    EXPECT_EQ(read["missing"], own ? 0 : 1);
    const json::Value restored = ok(target.run("copy_restore", {{"id", id}}));
    ASSERT_EQ(restored["ok"], true) << json::write(restored);
    EXPECT_EQ(restored["entered"], own ? 0 : 1);
    const json::Value sealed = ok(target.run("read_data_import", {{"notebookId", notebook}, {"importId", "sealed"}}));
    EXPECT_EQ(sealed["status"], "sealed") << json::write(sealed);
    const json::Value staging = ok(target.run("read_data_import", {{"notebookId", notebook}, {"importId", "begun"}}));
    EXPECT_EQ(staging["received"], begun.size()) << json::write(staging);
  }
}

TEST(CopyCommands, SizesKeptCancelAndReceivingRules) {
  ServiceFixture fixture;
  const json::Value empty = ok(fixture.run("copy_sizes", json::Value::object()));
  EXPECT_EQ(empty["pages"], 0);
  EXPECT_EQ(empty["lastMade"], nullptr);
  EXPECT_EQ(empty["withoutPhotographs"], empty["withPhotographs"]);
  EXPECT_EQ(ok(fixture.run("copy_kept", {{"made", 100}, {"pages", 1.5}})), json::Value({{"ok", true}}));
  const json::Value sizes = ok(fixture.run("copy_sizes", json::Value::object()));
  EXPECT_EQ(sizes["lastMade"], 100);
  EXPECT_EQ(sizes["pagesAtLast"], nullptr);
  EXPECT_EQ(ok(fixture.run("copy_cancel", {{"id", "nothing"}})), json::Value({{"ok", true}}));
  EXPECT_EQ(fixture.run("copy_other", {}).error().code, "unknown_command");

  for (const char* id : {"a_b", "a.b", "../x", "a b"})
    EXPECT_EQ(fixture.run("copy_receive", {{"id", id}, {"bytes", ""}}).error().message, "This file is not one.") << id;
  EXPECT_EQ(fixture.run("copy_receive", {{"id", std::string(65, 'a')}}).error().message, "This file is not one.");
  EXPECT_TRUE(fixture.run("copy_receive", {{"id", std::string(64, 'a')}}));
  for (const char* bad : {"AAA", "AA AA", "AAAA\n"})
    EXPECT_EQ(fixture.run("copy_receive", {{"bytes", bad}}).error().message, "These bytes are not one.") << bad;
  // A received copy is never written through a link the page could aim elsewhere.
  const fs::path place = fixture.dir() / "copies";
  fs::create_directories(place);
  spill(fixture.dir() / "outside", "keep");
  fs::create_symlink(fixture.dir() / "outside", place / "lumaro-copia-recebida-linked.lumaro");
  auto linked = fixture.run("copy_receive", {{"id", "linked"}, {"bytes", "AAAA"}});
  ASSERT_FALSE(linked);
  EXPECT_EQ(linked.error().code, "copy_error");
  EXPECT_EQ(slurp(fixture.dir() / "outside"), "keep");
  // A part beyond the bound is refused and writes nothing.
  const auto too_large = receive_part(place, "bounded", 0, "12345", 4);
  ASSERT_TRUE(too_large);
  EXPECT_TRUE(std::holds_alternative<TooLarge>(*too_large));
  EXPECT_EQ(fs::file_size(place / "lumaro-copia-recebida-bounded.lumaro"), 0u);
  // Received copies a day old are swept when another starts.
  spill(place / "lumaro-copia-recebida-old.lumaro", "old");
  const auto day_ago = fs::file_time_type::clock::now() - std::chrono::seconds(86401);
  fs::last_write_time(place / "lumaro-copia-recebida-old.lumaro", day_ago);
  EXPECT_TRUE(fixture.run("copy_receive", {{"bytes", ""}}));
  EXPECT_FALSE(fs::exists(place / "lumaro-copia-recebida-old.lumaro"));
}

// What a page sends for a chosen file it could not read is an empty file: it
// is refused as broken and goes at once, as does any copy refused as broken,
// reading or restoring; a copy refused as newer stays for after an update.
TEST(CopyCommands, AReceivedCopyRefusedAsBrokenIsGoneAtOnce) {
  ServiceFixture fixture;
  const fs::path place = fixture.dir() / "copies";
  const json::Value broken = {{"ok", false}, {"refused", "broken"}};
  const auto received = [&](const std::string& id) { return place / ("lumaro-copia-recebida-" + id + ".lumaro"); };
  for (const char* command : {"copy_read", "copy_restore"}) {
    for (const std::string& bytes : {std::string(), std::string("PK\x03\x04 not a whole copy")}) {
      const std::string id = receive(fixture, bytes);
      ASSERT_TRUE(fs::exists(received(id))) << command;
      EXPECT_EQ(ok(fixture.run(command, {{"id", id}})), broken) << command << " " << bytes.size();
      EXPECT_FALSE(fs::exists(received(id))) << command << " " << bytes.size();
    }
  }
  const std::vector<std::pair<std::string, std::string>> entries = {{"paginas.sqlite3", "x"}};
  const fs::path newer = fixture.dir() / "newer.lumaro";
  pack(newer, first_for(entries, [](First& first) { first.store = 17; }), entries);
  const std::string id = receive(fixture, slurp(newer));
  EXPECT_EQ(ok(fixture.run("copy_read", {{"id", id}}))["refused"], "newer");
  EXPECT_TRUE(fs::exists(received(id)));
}

TEST(CopyMaking, CalledOffLeavesNoFileAndTwoMakingsUnderOneIdStayCancellable) {
  ServiceFixture fixture;
  create_notebook(fixture, "One");
  const store::SnapshotSource source = (*fixture.service().store())->snapshot_source();
  const fs::path destination = fixture.dir() / "made";
  fs::create_directories(destination);
  auto flag = std::make_shared<std::atomic<bool>>(true);
  auto canceled = make_with(source, json::Value::object(), Made{}, Values{}, true, "", 0, destination, flag);
  ASSERT_FALSE(canceled);
  EXPECT_EQ(canceled.error().code, "copy_canceled");
  EXPECT_EQ(canceled.error().message, "The copy was called off. No file was left.");
  EXPECT_TRUE(fs::is_empty(destination));

  auto made = make(source, fixture.data(), Made{"", ""}, Values{}, true, "", 5, destination, "same");
  ASSERT_TRUE(made);
  EXPECT_EQ(made->name, "Lumaro-copy-.lumaro");
  EXPECT_TRUE(read(made->path, "").value().has_value());
  EXPECT_EQ(read(made->path, "someone").value().error().kind, Refused::Kind::OtherAccount);
}

// 200 damaged or hostile copies: each refused, or restored without touching
// what the store already holds; none leaves a work folder behind.
TEST(CopyHostile, DamagedAndHostileCopiesAreRefusedOrRestoredSafely) {
  ServiceFixture source;
  create_notebook(source, "Theirs");
  const fs::path made = ok(source.run("copy_make", json::Value::object()))["path"].get<std::string>();
  const std::string good = slurp(made);
  const Unpacked parts = unpack(made);
  const std::string database = parts.entries.at(0).second;

  ServiceFixture target;
  const std::string own = create_notebook(target, "Mine");
  const auto before = titles(target);
  const fs::path place = target.dir() / "copies";
  fs::create_directories(place);
  const fs::path hostile = target.dir() / "hostile.lumaro";

  std::vector<std::pair<std::string, std::string>> cases;  // (what, file bytes)
  std::mt19937 random(7);
  for (int i = 0; i < 60; ++i) cases.emplace_back("truncated", good.substr(0, random() % good.size()));
  for (int i = 0; i < 80; ++i) {
    std::string flipped = good;
    flipped[random() % flipped.size()] ^= static_cast<char>(1 + random() % 255);
    cases.emplace_back("flipped", flipped);
  }
  const auto packed = [&](const std::string& first, const std::vector<std::pair<std::string, std::string>>& entries) {
    pack(hostile, first, entries);
    return slurp(hostile);
  };
  for (int i = 0; i < 20; ++i) {
    auto entries = parts.entries;
    cases.emplace_back("wrong digest", packed(first_for(entries, [&](First& f) { f.entries[i % 4].sha256[i % 64] ^= 1; }), entries));
  }
  {
    auto entries = parts.entries;
    cases.emplace_back("wrong length", packed(first_for(entries, [](First& f) { f.entries[0].bytes += 1; }), entries));
    cases.emplace_back("newer format", packed(first_for(entries, [](First& f) { f.format = 2; }), entries));
    cases.emplace_back("newer store", packed(first_for(entries, [](First& f) { f.store = 17; }), entries));
    cases.emplace_back("first entry over 1 MiB", packed(first_for(entries) + std::string(1 << 20, ' '), entries));
    auto dotted = entries;
    dotted.emplace_back("../../escaped.lumaro", "out");
    cases.emplace_back("an entry named with ../", packed(first_for(dotted), dotted));
    auto renamed = entries;
    renamed[0].first = "../paginas.sqlite3";
    cases.emplace_back("the store named with ../", packed(first_for(renamed), renamed));
  }
  // Databases that run SQL of their own: a trigger that would empty the
  // store's tables, a view, and a table that belongs to no notebook.
  const auto tampered = [&](const std::string& sql) {
    const fs::path file = target.dir() / "tampered.sqlite3";
    spill(file, database);
    {
      auto connection = base::Connection::open(file);
      EXPECT_TRUE(connection->execute_batch(sql)) << sql;
    }
    auto entries = parts.entries;
    entries[0].second = slurp(file);
    return packed(first_for(entries), entries);
  };
  cases.emplace_back("a trigger", tampered("CREATE TRIGGER emptying AFTER INSERT ON strokes BEGIN DELETE FROM notebooks; END;"));
  cases.emplace_back("a view", tampered("CREATE VIEW listing AS SELECT id FROM notebooks;"));
  cases.emplace_back("a table of its own", tampered("CREATE TABLE extra(x TEXT); INSERT INTO extra VALUES('x');"));
  cases.emplace_back("a notebook already here",
                     tampered("UPDATE notebooks SET id='" + own + "', title='Replaced';"));
  cases.emplace_back("not a database", [&] {
    auto entries = parts.entries;
    entries[0].second = "SQLite format 3" + std::string(2000, 'x');
    return packed(first_for(entries), entries);
  }());
  while (cases.size() < 200) cases.emplace_back("truncated", good.substr(0, random() % 64));
  ASSERT_EQ(cases.size(), 200u);

  int refused = 0, restored = 0;
  for (const auto& [what, bytes] : cases) {
    spill(place / "lumaro-copia-recebida-hostile.lumaro", bytes);
    service::Answer answered = target.run("copy_restore", {{"id", "hostile"}});
    // A hostile copy is refused, never answered with an error.
    ASSERT_TRUE(answered) << what << ": " << answered.error().code << " " << answered.error().message;
    const json::Value answer = *answered;
    if (answer["ok"] == false) {
      ++refused;
      EXPECT_TRUE(answer["refused"] == "broken" || answer["refused"] == "newer") << what;
      if (what.starts_with("newer")) {
        EXPECT_EQ(answer["refused"], "newer") << what;
      }
      if (what == "a trigger" || what == "a view" || what.starts_with("wrong") || what.find("../") != std::string::npos) {
        EXPECT_EQ(answer["refused"], "broken") << what;
      }
    } else {
      ++restored;
    }
    // What the store held stays as it was.
    auto now = titles(target);
    for (const std::string& kept : before) EXPECT_NE(std::find(now.begin(), now.end(), kept), now.end()) << what;
    // No work folder stays behind, and nothing is written beside the place.
    for (const auto& entry : fs::directory_iterator(place))
      EXPECT_FALSE(entry.path().filename().string().starts_with("lumaro-copia-")
                       && fs::is_directory(entry.path())) << what << ": " << entry.path();
    EXPECT_FALSE(fs::exists(target.dir() / "escaped.lumaro")) << what;
  }
  EXPECT_GT(refused, 150);
  // A copy with a table of its own or with an extra notebook is still readable.
  EXPECT_GE(restored, 1);
}

// Copies whose every entry proves whole but whose content lies: a store entry
// under another name, a listing whose counts are not the snapshot's, a
// snapshot the store could not use. Each is refused as broken at reading and
// at restoring, and the store stays as it was.
TEST(CopyHostile, CopiesThatLieAboutTheirContentAreBrokenAndEnterNothing) {
  ServiceFixture source;
  create_notebook(source, "Theirs");
  const Unpacked parts = unpack(ok(source.run("copy_make", json::Value::object()))["path"].get<std::string>());

  ServiceFixture target;
  create_notebook(target, "Mine");
  const auto before = titles(target);
  const fs::path place = target.dir() / "copies";
  fs::create_directories(place);
  const fs::path hostile = target.dir() / "hostile.lumaro";
  const auto packed = [&](std::vector<std::pair<std::string, std::string>> entries,
                          const std::function<void(First&)>& change = [](First&) {}) {
    pack(hostile, first_for(entries, change), entries);
    return slurp(hostile);
  };
  // The snapshot after `change` has worked on it, with foreign keys unchecked.
  const auto tampered = [&](const std::function<void(base::Connection&)>& change,
                            const std::function<void(First&)>& listing = [](First&) {}) {
    const fs::path file = target.dir() / "tampered.sqlite3";
    fs::remove(file);
    spill(file, parts.entries.at(0).second);
    {
      auto connection = base::Connection::open(file);
      EXPECT_TRUE(connection->execute_batch("PRAGMA foreign_keys=OFF;"));
      change(*connection);
    }
    auto entries = parts.entries;
    entries[0].second = slurp(file);
    return packed(entries, listing);
  };
  const auto sql = [](std::string text) {
    return [text](base::Connection& connection) { EXPECT_TRUE(connection.execute_batch(text)) << text; };
  };
  // Every column that names the notebook follows it to its new id.
  const auto renamed = [](base::Connection& connection) {
    auto tables = connection.found("SELECT name FROM sqlite_master WHERE type='table'", {});
    std::string batch = "UPDATE notebooks SET id='../../evil-id';";
    for (const auto& row : tables->rows) {
      const std::string table = std::get<base::Value::Text>(row[0].kind).value;
      auto columns = connection.found("SELECT name FROM pragma_table_info('" + table + "')", {});
      for (const auto& column : columns->rows)
        if (std::get<base::Value::Text>(column[0].kind).value == "notebook_id")
          batch += "UPDATE \"" + table + "\" SET notebook_id='../../evil-id';";
    }
    EXPECT_TRUE(connection.execute_batch(batch));
  };

  std::vector<std::pair<std::string, std::string>> cases;
  auto moved = parts.entries;
  moved[0].first = "../paginas.sqlite3";
  cases.emplace_back("the store entry named ../paginas.sqlite3", packed(moved));
  cases.emplace_back("pages 10^18", packed(parts.entries, [](First& f) { f.pages = 1000000000000000000; }));
  cases.emplace_back("pages 0 for one notebook", packed(parts.entries, [](First& f) { f.pages = 0; }));
  cases.emplace_back("photographs -1", packed(parts.entries, [](First& f) { f.photographs = -1; }));
  cases.emplace_back("photographs 3 for none", packed(parts.entries, [](First& f) { f.photographs = 3; }));
  cases.emplace_back("made -2^63",
                     packed(parts.entries, [](First& f) { f.made = std::numeric_limits<std::int64_t>::min(); }));
  cases.emplace_back("a foreign key leading nowhere",
                     tampered(sql("INSERT INTO drafts(notebook_id,expression) VALUES('nowhere','x');")));
  cases.emplace_back("user_version -1", tampered(sql("PRAGMA user_version=-1;")));
  cases.emplace_back("a notebook id the store refuses", tampered(renamed));
  cases.emplace_back("an action id the store refuses",
                     tampered(sql("INSERT INTO notebook_actions(id,notebook_id,data,ordinal) "
                                  "SELECT '../evil-action',id,'{}',0 FROM notebooks;")));
  for (const char* key : {"../evil:0", "piece:01", "piece:", "piece:-1", "piece:+1", "piece", "piece:18446744073709551616"})
    cases.emplace_back(std::string("a piece key the store refuses: ") + key,
                       tampered(sql("INSERT INTO data_asset_chunks(id,notebook_id,data) SELECT '" + std::string(key) +
                                    "',id,'{}' FROM notebooks;")));

  const fs::path received = place / "lumaro-copia-recebida-lying.lumaro";
  const json::Value broken = {{"ok", false}, {"refused", "broken"}};
  for (const auto& [what, bytes] : cases) {
    for (const char* command : {"copy_read", "copy_restore"}) {
      spill(received, bytes);
      const service::Answer answered = target.run(command, {{"id", "lying"}});
      ASSERT_TRUE(answered) << what << ": " << answered.error().code << " " << answered.error().message;
      EXPECT_EQ(*answered, broken) << what << " at " << command;
      EXPECT_EQ(titles(target), before) << what;
    }
  }
}

// Every row of every table of the store, as SQLite quotes its cells.
std::string every_row(ServiceFixture& fixture) {
  auto db = base::Connection::open(fixture.data() / "notebooks.sqlite3", base::Connection::Access::ReadOnly);
  EXPECT_TRUE(db.has_value());
  if (!db) return {};
  std::string out;
  auto tables = db->found("SELECT name FROM sqlite_master WHERE type='table' ORDER BY name", {});
  for (const auto& table : tables->rows) {
    const std::string name = std::get<base::Value::Text>(table[0].kind).value;
    auto columns = db->query_row("SELECT group_concat('quote(\"'||name||'\")','||'',''||') FROM pragma_table_info(?1)",
                                 {name}, [](const base::Row& row) { return row.get<std::string>(0); });
    auto rows = db->found("SELECT " + *columns + " FROM \"" + name + "\" ORDER BY 1", {});
    out += name + "\n";
    for (const auto& row : rows->rows) out += std::get<base::Value::Text>(row[0].kind).value + "\n";
  }
  return out;
}

// Each of `cases` (what it is, the SQL that makes it) run on the made copy's
// store, packed again with every length and digest its first entry lists
// computed anew and received by `target`, is refused as broken at reading and
// at restoring, and the store stays as it was, row for row; then the copy as
// made is restored, and the restore's answer returned.
json::Value each_refused_then_restored(ServiceFixture& target, const Unpacked& parts,
                                       const std::vector<std::pair<std::string, std::string>>& cases) {
  const std::string before = every_row(target);
  const fs::path place = target.dir() / "copies";
  fs::create_directories(place);
  const auto damaged = [&](const std::string& sql) {
    const fs::path file = target.dir() / "damaged.sqlite3";
    fs::remove(file);
    spill(file, parts.entries.at(0).second);
    {
      auto connection = base::Connection::open(file);
      EXPECT_TRUE(connection->execute_batch(sql)) << sql;
    }
    auto entries = parts.entries;
    entries[0].second = slurp(file);
    const fs::path packed = target.dir() / "damaged.lumaro";
    pack(packed, first_for(entries), entries);
    return slurp(packed);
  };
  const fs::path received = place / "lumaro-copia-recebida-damaged.lumaro";
  const json::Value broken = {{"ok", false}, {"refused", "broken"}};
  for (const auto& [what, sql] : cases) {
    const std::string bytes = damaged(sql);
    for (const char* command : {"copy_read", "copy_restore"}) {
      spill(received, bytes);
      const service::Answer answered = target.run(command, {{"id", "damaged"}});
      EXPECT_TRUE(answered) << what << ": " << answered.error().code << " " << answered.error().message;
      if (!answered) continue;
      EXPECT_EQ(*answered, broken) << what << " at " << command;
      EXPECT_EQ(every_row(target), before) << what << " at " << command;
    }
  }
  spill(received, damaged("SELECT 1;"));
  return ok(target.run("copy_restore", {{"id", "damaged"}}));
}

// Copies whose every entry proves whole, and whose store passes SQLite's
// checks and the foreign keys, but holds a row the store could not read: a
// text that is not UTF-8, a record that is not JSON or repeats a key, a cell
// of another storage class than its column's, a head naming no version. Each
// is refused as broken at reading and at restoring, and the store stays as
// it was, row for row.
TEST(CopyHostile, CopiesWithRowsTheStoreCannotReadAreBrokenAndEnterNothing) {
  ServiceFixture source;
  const std::string notebook = create_notebook(source, "Theirs");
  const std::string table = "name,height\nAna,1.62\n";
  json::Value bytes = json::Value::array();
  for (const char c : table) bytes.push_back(static_cast<unsigned char>(c));
  const auto envelope = [&](const std::string& id, json::Value payload) {
    return json::Value{{"commandId", id}, {"notebookId", notebook}, {"expectedRevision", 1}, {"payload", std::move(payload)}};
  };
  ok(source.run("begin_data_import", envelope("begin", {{"importId", "census"}, {"byteLength", table.size()}, {"name", "a.csv"}})));
  ok(source.run("write_data_import_chunk", envelope("piece", {{"importId", "census"}, {"offset", 0}, {"bytes", bytes}})));
  const Unpacked parts = unpack(ok(source.run("copy_make", json::Value::object()))["path"].get<std::string>());

  const std::vector<std::pair<std::string, std::string>> cases = {
      {"a record with a byte that is not UTF-8",
       "UPDATE data_imports SET data=CAST(replace(CAST(data AS BLOB),CAST('a.csv' AS BLOB),X'61FF2E637376') AS TEXT);"},
      {"a title that is not UTF-8", "UPDATE notebooks SET title=CAST(X'546865FF' AS TEXT);"},
      {"a record that is not JSON", "UPDATE data_asset_chunks SET data=substr(data,1,20);"},
      {"a record that repeats a key", "UPDATE data_imports SET data='{\"status\":\"staging\",\"status\":\"sealed\"}';"},
      {"a title held as bytes", "UPDATE notebooks SET title=CAST(title AS BLOB);"},
      {"a revision held as text", "UPDATE notebooks SET revision='one';"},
      {"an editing head naming no action",
       "INSERT OR REPLACE INTO editing_heads(notebook_id,head_id,redo) SELECT id,'gone','[]' FROM notebooks;"},
      {"a document head naming no document",
       "INSERT OR REPLACE INTO math_document_heads(notebook_id,document_id) SELECT id,'gone' FROM notebooks;"},
  };
  ServiceFixture target;
  create_notebook(target, "Mine");
  // The copy as it was made restores, and its notebook reads.
  const json::Value restored = each_refused_then_restored(target, parts, cases);
  EXPECT_EQ(restored["entered"], 1) << json::write(restored);
  EXPECT_TRUE(target.run("read_data_import", {{"notebookId", notebook}, {"importId", "census"}}));
}

// Copies of a notebook of ink whose rows pass every check of the rows, but a
// record of which only the export's reading refuses (its identifier its own,
// its text JSON): a stroke no longer on the page whose samples are no list, a
// source none of the history's actions names whose strokes are no list. Each
// is refused as broken at reading and at restoring, and the store stays as it
// was; the copy as made restores.
TEST(CopyCheck, ARecordOnlyTheExportReadsIsReadAsTheExportReadsIt) {
  ServiceFixture source;
  const std::string notebook = create_notebook(source, "Ink");
  std::int64_t revision = 1;
  const auto stroke = [&](const std::string& id, const json::Value& active) {
    json::Value samples = json::Value::array();
    for (int s = 0; s < 4; ++s) samples.push_back({{"x", 10.0 + s}, {"y", 20.0 + s}, {"elapsedMs", 8.0 * s}, {"pressure", 0.5}});
    const json::Value answer = ok(source.run(
        "apply_ink_edit", {{"commandId", "ink-" + id},
                           {"notebookId", notebook},
                           {"expectedRevision", revision},
                           {"payload", {{"addStroke", {{"id", id},
                                                       {"surface", {{"width", 800.0}, {"height", 600.0}}},
                                                       {"pointerType", "pen"},
                                                       {"samples", std::move(samples)}}},
                                        {"activeStrokeIds", active}}}}));
    revision = answer["notebook"]["revision"].get<std::int64_t>();
  };
  stroke("s1", {"s1"});
  stroke("s2", {"s2"});  // s1 is no longer on the page
  const Unpacked parts = unpack(ok(source.run("copy_make", json::Value::object()))["path"].get<std::string>());

  const std::vector<std::pair<std::string, std::string>> cases = {
      {"an erased stroke whose samples are no list",
       "UPDATE strokes SET data=json_set(data,'$.samples','none') WHERE id='s1';"},
      {"a source no action names whose strokes are no list",
       "INSERT INTO sources(id,notebook_id,ordinal,data) SELECT 'lone',notebook_id,ordinal,"
       "json_object('id','lone','parentId',NULL,'activeStrokeIds',7) FROM sources ORDER BY rowid LIMIT 1;"},
  };
  ServiceFixture target;
  create_notebook(target, "Mine");
  const json::Value restored = each_refused_then_restored(target, parts, cases);
  EXPECT_EQ(restored["entered"], 1) << json::write(restored);
}

// Every table that holds a notebook's rows, as the restore finds them in the
// schema, is read by a reader of the copy check, and the check names no table
// the schema lacks: a table added later fails here until the check reads it.
TEST(CopyCheck, EveryTableOfANotebookHasAReader) {
  ServiceFixture fixture;
  auto guard = fixture.service().store();
  ASSERT_TRUE(guard);
  const auto live = store::copy::shape((*guard)->connection(), "main");
  ASSERT_TRUE(live) << live.error().message;
  const auto plan = store::copy::entering_rows(*live);
  ASSERT_TRUE(plan) << plan.error().message;
  const auto read = store::copy::tables_read();
  ASSERT_GT(plan->size(), 60u);
  for (const auto& [table, condition] : *plan) {
    const bool found = std::any_of(read.begin(), read.end(), [&](const auto& pair) { return pair.first == table; });
    EXPECT_TRUE(found) << "no reader of the copy check reads the table " << table;
  }
  for (const auto& [table, reader] : read)
    EXPECT_TRUE(live->columns.contains(table)) << reader << " names " << table << ", which the schema lacks";
}

// A received copy is read through by every reader once: restoring it after
// reading it checks nothing again, while the same copy changed after its
// check (its listing made to fit again) is checked again, and refused when
// the change broke it.
TEST(CopyCheck, AReceivedCopyIsCheckedOnceUntilItChanges) {
  ServiceFixture source;
  create_notebook(source, "Theirs");
  create_notebook(source, "Others");
  const fs::path made = ok(source.run("copy_make", json::Value::object()))["path"].get<std::string>();
  const Unpacked parts = unpack(made);

  ServiceFixture target;
  // The service is up before the copy arrives: it sweeps, at its start, the
  // received copies nobody holds.
  EXPECT_TRUE(target.run("list_notebooks", json::Value::object()));
  const fs::path received = target.dir() / "copies" / "lumaro-copia-recebida-once.lumaro";
  fs::create_directories(received.parent_path());
  spill(received, slurp(made));
  const std::uint64_t before = stores_checked();
  ASSERT_EQ(ok(target.run("copy_read", {{"id", "once"}}))["ok"], true);
  EXPECT_EQ(stores_checked(), before + 1);
  ASSERT_EQ(ok(target.run("copy_read", {{"id", "once"}}))["ok"], true);
  EXPECT_EQ(stores_checked(), before + 1);

  // The same received file, its store changed and its listing fitted to it.
  const fs::path file = target.dir() / "changed.sqlite3";
  spill(file, parts.entries.at(0).second);
  {
    auto connection = base::Connection::open(file);
    ASSERT_TRUE(connection->execute_batch("UPDATE notebooks SET revision=0;"));
  }
  auto entries = parts.entries;
  entries[0].second = slurp(file);
  pack(received, first_for(entries, [](First& f) { f.pages = 2; }), entries);
  EXPECT_EQ(ok(target.run("copy_restore", {{"id", "once"}})), json::Value({{"ok", false}, {"refused", "broken"}}));
  EXPECT_EQ(stores_checked(), before + 2);
  EXPECT_TRUE(titles(target).empty());

  // The copy as made is known whole still: restored without a second check.
  spill(received, slurp(made));
  const json::Value restored = ok(target.run("copy_restore", {{"id", "once"}}));
  EXPECT_EQ(restored["entered"], 2) << json::write(restored);
  EXPECT_EQ(stores_checked(), before + 2);
}

// The check reads the unpacked store through indexes it makes for itself and
// drops once every notebook is read: the store a first opening leaves for the
// restore holds the copy's schema, as an opening that checks nothing (the
// same bytes, known whole) leaves it.
TEST(CopyCheck, TheStoreAFirstOpeningLeavesHoldsTheCopysSchema) {
  ServiceFixture source;
  create_notebook(source, "Theirs");
  create_notebook(source, "Others");
  const fs::path made = ok(source.run("copy_make", json::Value::object()))["path"].get<std::string>();
  const app::Result<First> first = first_of(made);
  ASSERT_TRUE(first) << first.error().message;
  const auto schema = [](const Opened& opened) {
    std::vector<std::string> out;
    auto connection = base::Connection::open(opened.work.path() / kOpenedStoreName, base::Connection::Access::ReadOnly);
    if (!connection) return out;
    const auto found = connection->found("SELECT type||' '||name||' '||coalesce(sql,'') FROM sqlite_master ORDER BY 1", {});
    if (!found) return out;
    for (const auto& row : found->rows) out.push_back(std::get<base::Value::Text>(row.at(0).kind).value);
    return out;
  };
  const testing::TempDir folder;
  const std::uint64_t before = stores_checked();
  const auto checked = open(made, first->account.id, folder.path());
  ASSERT_TRUE(checked && *checked);
  ASSERT_EQ(stores_checked(), before + 1);
  const auto known = open(made, first->account.id, folder.path());
  ASSERT_TRUE(known && *known);
  ASSERT_EQ(stores_checked(), before + 1);
  const std::vector<std::string> theirs = schema(**known);
  EXPECT_GT(theirs.size(), 60u);
  EXPECT_EQ(schema(**checked), theirs);
}

// A change raises a revision up to the last one and is refused only there:
// a notebook restored near either end of that range and changed once is
// still copied, read and restored, and the change after the last revision is
// refused with the notebook as it was.
TEST(CopyCheck, ANotebookAtAnyRevisionAChangeReachesIsCopiedAndRestored) {
  const auto revision_of = [](ServiceFixture& fixture) {
    const json::Value listed = ok(fixture.run("list_notebooks", json::Value::object()));
    return listed.size() == 1 ? listed[0]["revision"].get<std::int64_t>() : std::int64_t{-1};
  };
  const auto draft = [](ServiceFixture& fixture, const std::string& notebook, std::int64_t revision,
                        const std::string& command) {
    return fixture.run("save_expression_draft", {{"commandId", command},
                                                 {"notebookId", notebook},
                                                 {"expectedRevision", revision},
                                                 {"payload", {{"expression", "2x + 4 = 10"}, {"baseDraftId", nullptr}}}});
  };
  for (const std::int64_t at : {(std::int64_t{1} << 53) - 1, store::kLastRevision - 1}) {
    SCOPED_TRACE(at);
    ServiceFixture source;
    const std::string notebook = create_notebook(source, "Further");
    {
      auto guard = source.service().store();
      ASSERT_TRUE(guard);
      ASSERT_TRUE((*guard)->connection().execute("UPDATE notebooks SET revision=?1", {at}));
    }
    const fs::path first = ok(source.run("copy_make", json::Value::object()))["path"].get<std::string>();

    // Restored at that revision, then changed once.
    ServiceFixture middle;
    json::Value restored = ok(middle.run("copy_restore", {{"id", receive(middle, slurp(first))}}));
    ASSERT_EQ(restored["ok"], true) << json::write(restored);
    ASSERT_EQ(restored["entered"], 1) << json::write(restored);
    ASSERT_EQ(revision_of(middle), at);
    const service::Answer changed = draft(middle, notebook, at, "draft-1");
    ASSERT_TRUE(changed) << changed.error().code << " " << changed.error().message;
    ASSERT_EQ(revision_of(middle), at + 1);

    const fs::path second = ok(middle.run("copy_make", json::Value::object()))["path"].get<std::string>();
    ServiceFixture last;
    const std::string id = receive(last, slurp(second));
    json::Value read = ok(last.run("copy_read", {{"id", id}}));
    ASSERT_EQ(read["ok"], true) << json::write(read);
    EXPECT_EQ(read["missing"], 1) << json::write(read);
    json::Value again = ok(last.run("copy_restore", {{"id", id}}));
    ASSERT_EQ(again["ok"], true) << json::write(again);
    EXPECT_EQ(again["entered"], 1) << json::write(again);
    EXPECT_EQ(revision_of(last), at + 1);
    if (at + 1 != store::kLastRevision) continue;
    const service::Answer refused = draft(last, notebook, at + 1, "draft-2");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code, "invalid_request");
    EXPECT_EQ(refused.error().message, "Notebook revision limit reached.");
    EXPECT_EQ(revision_of(last), store::kLastRevision);
  }
}

// The SQLite virtual machine's steps on the copy's unpacked store, counted
// on every connection opened to it while `counting` is set: a count of the
// check's reads that does not hang on the machine's speed or load.
std::atomic<bool> counting{false};
std::atomic<std::uint64_t> steps{0};

int step(void*) {
  steps.fetch_add(1, std::memory_order_relaxed);
  return 0;
}

int count_steps(sqlite3* db, char**, const sqlite3_api_routines*) {
  const char* file = sqlite3_db_filename(db, "main");
  if (counting.load() && file != nullptr && fs::path(file).filename() == kOpenedStoreName)
    sqlite3_progress_handler(db, 1, &step, nullptr);
  return SQLITE_OK;
}

// A notebook of ink written one stroke at a time through the service (each
// stroke of eight samples, the page listing every stroke so far), copied,
// and each copy read first through "copy_read" of another service, with what
// `measure` counts of that reading.
class InkCopies {
 public:
  // `notebooks` notebooks, each written alike (the same stroke identifiers
  // in each, as two notebooks may hold).
  explicit InkCopies(std::size_t notebooks = 1) : place_(target_.dir() / "copies") {
    for (std::size_t i = 0; i < notebooks; ++i)
      notebooks_.push_back({create_notebook(source_, i == 0 ? "Ink" : "Ink" + std::to_string(i + 1)), 1, {}});
    EXPECT_TRUE(target_.run("list_notebooks", json::Value::object()));
    fs::create_directories(place_);
  }

  void write_up_to(std::size_t count) {
    for (Notebook& notebook : notebooks_) write_up_to(notebook, count);
  }

  // What `measure` counted of the first reading of a copy of the store as it
  // is (it is given the reading to run), and the copy's bytes.
  std::pair<double, double> read_copy(const std::function<double(const std::function<void()>&)>& measure) {
    const fs::path made = ok(source_.run("copy_make", json::Value::object()))["path"].get<std::string>();
    const std::string id = "ink-" + std::to_string(++copies_);
    spill(place_ / ("lumaro-copia-recebida-" + id + ".lumaro"), slurp(made));
    const std::uint64_t checked = stores_checked();
    json::Value read;
    const double counted = measure([&] { read = ok(target_.run("copy_read", {{"id", id}})); });
    EXPECT_EQ(read["ok"], true) << json::write(read);
    EXPECT_EQ(stores_checked(), checked + 1);
    return {counted, static_cast<double>(fs::file_size(made))};
  }

 private:
  struct Notebook {
    std::string id;
    std::int64_t revision;
    std::vector<std::string> strokes;
  };

  void write_up_to(Notebook& notebook, std::size_t count) {
    while (notebook.strokes.size() < count) {
      const std::size_t k = notebook.strokes.size();
      notebook.strokes.push_back("s" + std::to_string(k));
      json::Value samples = json::Value::array();
      for (int s = 0; s < 8; ++s)
        samples.push_back({{"x", 20.0 + 3 * s + (k % 40) * 19}, {"y", 30.0 + 25 * (k / 40) + (s * 7) % 11},
                           {"elapsedMs", 8.0 * s}, {"pressure", 0.5}});
      const json::Value answer = ok(source_.run(
          "apply_ink_edit", {{"commandId", "ink-" + notebook.id + "-" + std::to_string(k)},
                             {"notebookId", notebook.id},
                             {"expectedRevision", notebook.revision},
                             {"payload", {{"addStroke", {{"id", notebook.strokes.back()},
                                                         {"surface", {{"width", 800.0}, {"height", 600.0}}},
                                                         {"pointerType", "pen"},
                                                         {"samples", std::move(samples)}}},
                                          {"activeStrokeIds", notebook.strokes}}}}));
      notebook.revision = answer["notebook"]["revision"].get<std::int64_t>();
    }
  }

  ServiceFixture source_;
  ServiceFixture target_;
  std::vector<Notebook> notebooks_;
  fs::path place_;
  int copies_ = 0;
};

// What `measure` counts of the first readings of copies of one notebook of
// `sizes` strokes, and their bytes, both past a copy of the notebook without
// ink; then the exponent of the count in the bytes from each size to the
// next, each at most `most`.
void grows_with_the_bytes(const char* what, const std::vector<std::size_t>& sizes, double most,
                          const std::function<double(const std::function<void()>&)>& measure) {
  InkCopies ink;
  const auto [base_counted, base_bytes] = ink.read_copy(measure);
  std::vector<std::pair<double, double>> grown;
  for (const std::size_t count : sizes) {
    ink.write_up_to(count);
    const auto [counted, bytes] = ink.read_copy(measure);
    grown.emplace_back(counted - base_counted, bytes - base_bytes);
  }
  for (std::size_t i = 1; i < grown.size(); ++i) {
    const double exponent = std::log(grown[i].first / grown[i - 1].first) / std::log(grown[i].second / grown[i - 1].second);
    std::printf("strokes %zu: %.0f %s, %.0f bytes past the empty copy; exponent in bytes %.2f\n", sizes[i],
                grown[i].first, what, grown[i].second, exponent);
    EXPECT_LE(exponent, most) << what << " from " << sizes[i - 1] << " to " << sizes[i] << " strokes";
  }
}

// A received copy is checked at the pace of its bytes: a notebook of ink
// holds an action and a source revision for each stroke written, each
// source listing every stroke then on the page, and the check of the
// history reads each of them once, not once for every action that shows it.
// The steps of the first reading of copies of one notebook of 40, 80 and 160
// strokes grow with the copies' bytes: reading each selection's strokes
// again grew with their square, about 1.6 times the bytes' exponent here.
TEST(CopyCheck, AReceivedNotebookOfInkIsReadAtThePaceOfItsBytes) {
  ASSERT_EQ(sqlite3_auto_extension(reinterpret_cast<void (*)()>(&count_steps)), SQLITE_OK);
  grows_with_the_bytes("steps", {40, 80, 160}, 1.15, [](const std::function<void()>& reading) {
    steps = 0;
    counting = true;
    reading();
    counting = false;
    return static_cast<double>(steps.load());
  });
  sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(&count_steps));
}

// A copy of many notebooks is checked at the pace of its bytes too: the
// check that no record names another notebook's row, which a copy of one
// notebook skips, walks each record once, as the other checks read it. The
// SQLite steps of the first reading of a copy of eight notebooks of 40
// strokes each, a byte, are at most 1.3 times those of a copy of one such
// notebook (each past a copy of its notebooks without ink): 1.15 times when
// each record is walked once by the check's own reader, 2.25 times when
// SQLite's json_tree walked every record.
TEST(CopyCheck, ACopyOfManyNotebooksOfInkIsReadAtThePaceOfItsBytes) {
  ASSERT_EQ(sqlite3_auto_extension(reinterpret_cast<void (*)()>(&count_steps)), SQLITE_OK);
  const auto measure = [](const std::function<void()>& reading) {
    steps = 0;
    counting = true;
    reading();
    counting = false;
    return static_cast<double>(steps.load());
  };
  // Steps a byte past the copy without ink.
  const auto a_byte = [&](std::size_t notebooks) {
    InkCopies ink(notebooks);
    const auto [base_counted, base_bytes] = ink.read_copy(measure);
    ink.write_up_to(40);
    const auto [counted, bytes] = ink.read_copy(measure);
    std::printf("%zu notebooks of 40 strokes: %.0f steps, %.0f bytes past the copy without ink\n", notebooks,
                counted - base_counted, bytes - base_bytes);
    return (counted - base_counted) / (bytes - base_bytes);
  };
  const double one = a_byte(1);
  const double eight = a_byte(8);
  sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(&count_steps));
  EXPECT_LE(eight / one, 1.3) << "steps a byte: " << one << " in one notebook, " << eight << " in eight";
}

// The processor's count of the instructions every thread of this process
// runs in user space, from `start` to `stop` (each thread's counter opened
// at `start`); none where the counters cannot be opened (a virtual machine
// often has none, a container may refuse the call), with the system's words.
class Instructions {
 public:
  ~Instructions() { close_all(); }
  bool start() {
    close_all();
    std::error_code error;
    for (const auto& task : fs::directory_iterator("/proc/self/task", error)) {
      perf_event_attr attr{};
      attr.type = PERF_TYPE_HARDWARE;
      attr.size = sizeof attr;
      attr.config = PERF_COUNT_HW_INSTRUCTIONS;
      attr.disabled = 1;
      attr.exclude_kernel = 1;
      attr.exclude_hv = 1;
      attr.inherit = 1;
      const pid_t tid = static_cast<pid_t>(std::stol(task.path().filename().string()));
      const long fd = ::syscall(SYS_perf_event_open, &attr, tid, -1, -1, PERF_FLAG_FD_CLOEXEC);
      // A thread that ended since it was listed runs nothing more.
      if (fd < 0 && errno == ESRCH) continue;
      if (fd < 0) {
        why_ = std::string("perf_event_open: ") + std::strerror(errno);
        close_all();
        return false;
      }
      counters_.push_back(static_cast<int>(fd));
    }
    if (error || counters_.empty()) {
      why_ = "the threads of this process cannot be listed";
      return false;
    }
    for (const int fd : counters_) ::ioctl(fd, PERF_EVENT_IOC_ENABLE, 0);
    return true;
  }
  std::optional<double> stop() {
    double sum = 0;
    for (const int fd : counters_) {
      ::ioctl(fd, PERF_EVENT_IOC_DISABLE, 0);
      std::uint64_t value = 0;
      if (::read(fd, &value, sizeof value) != static_cast<ssize_t>(sizeof value)) {
        why_ = "a counter could not be read";
        return std::nullopt;
      }
      sum += static_cast<double>(value);
    }
    close_all();
    return sum;
  }
  const std::string& why() const { return why_; }

 private:
  void close_all() {
    for (const int fd : counters_) ::close(fd);
    counters_.clear();
  }
  std::vector<int> counters_;
  std::string why_;
};

// The same copies' first readings by the instructions the processor counts,
// the check whole (unpacking, SQLite and the store's readers) at two sizes,
// 80 and 160 strokes: the readers once parsed every stroke of a selection's
// source again, the square of the strokes, which SQLite's steps see only in
// part. Under bench/instructions.sh (a build without the sanitizers, which
// callgrind cannot run) callgrind counts them instead. Where neither can
// count the test says so and is skipped, not passed.
TEST(CopyCheck, AReceivedNotebookOfInkIsReadAtThePaceOfItsBytesByInstructions) {
  if (bench::instructions::counting()) {
    grows_with_the_bytes("instructions", {80, 160}, 1.15, [](const std::function<void()>& reading) {
      bench::instructions::border();
      reading();
      bench::instructions::border();
      const std::optional<std::uint64_t> counted = bench::instructions::last_call();
      EXPECT_TRUE(counted) << "callgrind's dump of the reading was not found";
      return static_cast<double>(counted.value_or(0));
    });
    return;
  }
  {
    Instructions probe;
    if (!probe.start() || !probe.stop())
      GTEST_SKIP() << "instructions not counted here (" << probe.why()
                   << "): the processor's counters cannot be read; bench/instructions.sh counts them under callgrind";
  }
  grows_with_the_bytes("instructions", {80, 160}, 1.15, [](const std::function<void()>& reading) {
    Instructions counter;
    EXPECT_TRUE(counter.start()) << counter.why();
    reading();
    const std::optional<double> counted = counter.stop();
    EXPECT_TRUE(counted) << counter.why();
    return counted.value_or(0);
  });
}

// Makes the copy reader's opening, or its reads, of one file fail with a
// system error, as a disk (or a permission) that refuses them would.
class FileFaults {
 public:
  FileFaults(const fs::path& file, zip::Call call, int error)
      : earlier_(zip::watch_files([file = fs::weakly_canonical(file), call, error](int fd, zip::Call at) {
          if (at != call) return 0;
          std::error_code unnamed;
          const fs::path named = fs::read_symlink("/proc/self/fd/" + std::to_string(fd), unnamed);
          return !unnamed && named == file ? error : 0;
        })) {}
  ~FileFaults() { zip::watch_files(earlier_); }
  FileFaults(const FileFaults&) = delete;
  FileFaults& operator=(const FileFaults&) = delete;

 private:
  zip::FileWatch earlier_;
};

// A failure of this device's disk is not a damage of the copy: a restore while
// the store's log cannot be flushed, while the disk fails (or has no room, or
// no quota left, for) the writes of the copy's unpacked store, or while the
// received copy itself cannot be read (an I/O error, its opening refused),
// whether the copy was read before (its check known) or first checked then,
// after a restart, answers the store's failure, keeps the received copy and
// enters nothing (a read under a failing read of the file fails alike); once
// the disk works the same received copy reads and restores.
TEST(CopyCheck, AFailingDiskIsNotADamagedCopy) {
  struct Case {
    std::string name;
    std::string code;  // the failure answered
    std::string message;
    std::function<std::shared_ptr<void>(ServiceFixture&, const fs::path& received)> fault;
    bool reads_too = false;  // copy_read fails under the fault too
  };
  constexpr std::string_view kStorageError = "The notebook storage operation could not be completed.";
  const std::vector<Case> cases = {
      {"the store's log flush refused", "storage_error", std::string(kStorageError),
       [](ServiceFixture&, const fs::path&) {
         auto flushes = std::make_shared<::lumaro::testing::LogFlushes>();
         flushes->fail_nth(0, EIO, std::numeric_limits<std::size_t>::max() / 2);
         return flushes;
       }},
      {"the unpacked store's writes failing", "storage_error", std::string(kStorageError),
       [](ServiceFixture& target, const fs::path&) {
         return std::make_shared<::lumaro::testing::DiskFaults>(target.dir() / "copies", SQLITE_IOERR_WRITE, EIO);
       }},
      {"no room for the unpacked store's writes", "storage_unwritable", "There is no room for the copy.",
       [](ServiceFixture& target, const fs::path&) {
         return std::make_shared<::lumaro::testing::DiskFaults>(target.dir() / "copies", SQLITE_FULL);
       }},
      {"no quota left for the unpacked store's writes", "storage_unwritable", "There is no room for the copy.",
       [](ServiceFixture& target, const fs::path&) {
         return std::make_shared<::lumaro::testing::DiskFaults>(target.dir() / "copies", SQLITE_IOERR_WRITE, EDQUOT);
       }},
      {"the received copy's reads failing", "storage_error", std::string(kStorageError),
       [](ServiceFixture&, const fs::path& received) {
         return std::make_shared<FileFaults>(received, zip::Call::Read, EIO);
       },
       true},
      {"the received copy's opening refused", "storage_error", std::string(kStorageError),
       [](ServiceFixture&, const fs::path& received) {
         return std::make_shared<FileFaults>(received, zip::Call::Open, EACCES);
       },
       true},
  };
  int round = 0;
  for (const Case& c : cases) {
    for (const bool read_first : {false, true}) {
      SCOPED_TRACE(c.name + (read_first ? ", read before the fault" : ", first checked under the fault"));
      // A store of its own, so that no earlier check of this process knows it.
      ServiceFixture source;
      create_notebook(source, "Theirs" + std::to_string(++round));
      create_notebook(source, "Others");
      const fs::path copy = ok(source.run("copy_make", json::Value::object()))["path"].get<std::string>();
      ServiceFixture target;
      EXPECT_TRUE(target.run("list_notebooks", json::Value::object()));
      target.restart();
      const std::string id = receive(target, slurp(copy));
      const fs::path received = target.dir() / "copies" / ("lumaro-copia-recebida-" + id + ".lumaro");
      if (read_first) {
        ASSERT_EQ(ok(target.run("copy_read", {{"id", id}}))["missing"], 2);
      }
      service::Answer answer;
      {
        const std::shared_ptr<void> fault = c.fault(target, received);
        if (c.reads_too) {
          const service::Answer read = target.run("copy_read", {{"id", id}});
          ASSERT_FALSE(read) << json::write(*read);
          EXPECT_EQ(read.error().code, c.code) << read.error().message;
          EXPECT_EQ(read.error().message, c.message);
          EXPECT_TRUE(fs::exists(received));
        }
        answer = target.run("copy_restore", {{"id", id}});
      }
      ASSERT_FALSE(answer) << json::write(*answer);
      EXPECT_EQ(answer.error().code, c.code) << answer.error().message;
      EXPECT_EQ(answer.error().message, c.message);
      EXPECT_TRUE(titles(target).empty());
      EXPECT_TRUE(fs::exists(received));
      const json::Value read = ok(target.run("copy_read", {{"id", id}}));
      EXPECT_EQ(read["missing"], 2) << json::write(read);
      const json::Value restored = ok(target.run("copy_restore", {{"id", id}}));
      EXPECT_EQ(restored["entered"], 2) << json::write(restored);
      EXPECT_FALSE(restored.contains("durability")) << json::write(restored);
      EXPECT_EQ(titles(target).size(), 2u);
    }
  }
}

// A record of copies that cannot be read (a folder in its place, a file
// whose read fails) reads as no record: the sizes are answered with no last
// copy, and a restore whose notebooks entered answers that they did, with a
// warning when the record could not be written either; the notebooks stay
// after a restart and the same copy again enters nothing.
TEST(CopyRecord, ARecordOfCopiesThatCannotBeReadFailsNoCommand) {
  ServiceFixture source;
  create_notebook(source, "First");
  create_notebook(source, "Second");
  const std::string copy = slurp(ok(source.run("copy_make", json::Value::object()))["path"].get<std::string>());
  struct Case {
    std::string name;
    std::function<void(const fs::path&)> put;
    bool written;  // the restore can write its record in the place
  };
  const std::vector<Case> cases = {
      {"a folder", [](const fs::path& file) { fs::create_directories(file / "inside"); }, false},
      {"a read that fails", [](const fs::path& file) { fs::create_symlink("/proc/self/mem", file); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ServiceFixture target;
    const std::optional<fs::path> folder = target.service().account().folder();
    ASSERT_TRUE(folder.has_value());
    fs::create_directories(*folder);
    c.put(*folder / "copies.json");
    json::Value sizes = ok(target.run("copy_sizes", json::Value::object()));
    EXPECT_EQ(sizes["pages"], 0);
    EXPECT_EQ(sizes["lastMade"], nullptr);
    EXPECT_EQ(sizes["pagesAtLast"], nullptr);

    json::Value restored = ok(target.run("copy_restore", {{"id", receive(target, copy)}}));
    EXPECT_EQ(restored["ok"], true) << json::write(restored);
    EXPECT_EQ(restored["entered"], 2) << json::write(restored);
    EXPECT_EQ(restored["total"], 2) << json::write(restored);
    if (c.written) {
      EXPECT_FALSE(restored.contains("durability")) << json::write(restored);
      EXPECT_EQ(ok(target.run("copy_sizes", json::Value::object()))["pagesAtLast"], 2);
    } else {
      EXPECT_EQ(restored["durability"], "unconfirmed") << json::write(restored);
      EXPECT_EQ(restored["warning"], "The pages are in place, but the record of this copy could not be kept.");
      EXPECT_EQ(ok(target.run("copy_sizes", json::Value::object()))["lastMade"], nullptr);
    }
    target.restart();
    EXPECT_EQ(titles(target).size(), 2u);
    json::Value again = ok(target.run("copy_restore", {{"id", receive(target, copy)}}));
    EXPECT_EQ(again["entered"], 0) << json::write(again);
    EXPECT_EQ(again["kept"], 2) << json::write(again);
  }
}

TEST(CopySnapshot, WithoutPhotographsLeavesTheirBytesOutAndACancelMidwayLeavesNoFile) {
  ServiceFixture fixture;
  const std::string notebook = create_notebook(fixture, "Photographed");
  add_image(fixture, notebook, "read-page", pattern_bytes(5000, 4), "image/jpeg");
  const fs::path database = (*fixture.service().store())->snapshot_source().path;
  const fs::path target = fixture.dir() / "without.sqlite3";
  ASSERT_TRUE(store::Store::snapshot_into(database, target, false, nullptr));
  {
    auto connection = base::Connection::open(target, base::Connection::Access::ReadOnly);
    auto row = connection->found("SELECT length(bytes),json_extract(data,'$.leftOut') FROM image_assets", {});
    ASSERT_EQ(row->rows.size(), 1u);
    EXPECT_EQ(std::get<base::Value::Integer>(row->rows[0][0].kind).value, 0);
    EXPECT_EQ(std::get<base::Value::Integer>(row->rows[0][1].kind).value, 1);
  }
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  const auto counts = store::Store::snapshot_counts(target);
  ASSERT_TRUE(counts);
  EXPECT_EQ(counts->notebooks, 1);
  EXPECT_EQ(counts->photographs, 1);

  // Enough bytes that VACUUM INTO is still running when the cancel comes.
  for (int i = 0; i < 24; ++i) add_image(fixture, notebook, "big-" + std::to_string(i), pattern_bytes(1 << 20, 10 + i), "image/png");
  const fs::path called_off = fixture.dir() / "called-off.sqlite3";
  auto cancel = std::make_shared<std::atomic<bool>>(false);
  std::thread raiser([cancel] {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    cancel->store(true);
  });
  const auto started = std::chrono::steady_clock::now();
  auto snapshot = store::Store::snapshot_into(database, called_off, true, cancel);
  raiser.join();
  ASSERT_FALSE(snapshot);
  EXPECT_EQ(snapshot.error().code, "copy_canceled");
  EXPECT_FALSE(fs::exists(called_off));
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
}

// A copies record that no longer reads is kept aside under a dated name, so
// that the next copy's record does not take its place unseen.
TEST(CopyRecord, ACopiesFileThatNoLongerReadsIsKeptAside) {
  testing::TempDir dir;
  const fs::path file = dir / "copies.json";
  ASSERT_TRUE(copies_write(dir.path(), Copies{7, 3}));
  EXPECT_EQ(copies_read(dir.path()), (Copies{7, 3}));
  testing::write_text(file, R"({"made":7,"pag)");
  EXPECT_EQ(copies_read(dir.path()), Copies{});
  EXPECT_FALSE(fs::exists(file));
  std::vector<std::string> aside;
  for (const auto& entry : fs::directory_iterator(dir.path()))
    if (entry.path().filename().string().starts_with("copies.json.damaged-"))
      aside.push_back(testing::read_text(entry.path()));
  EXPECT_EQ(aside, (std::vector<std::string>{R"({"made":7,"pag)"}));
  // Missing is not damaged: nothing more is set aside.
  EXPECT_EQ(copies_read(dir.path()), Copies{});
  ASSERT_TRUE(copies_write(dir.path(), Copies{8, 1}));
  EXPECT_EQ(copies_read(dir.path()), (Copies{8, 1}));
}

// A copies record is an object with "last_made", "pages_at_last" or both,
// each a whole number or null. A text that reads as JSON but is not one such
// record is kept aside as one that does not read at all.
TEST(CopyRecord, ACopiesFileOfAnotherShapeIsKeptAside) {
  struct Case {
    std::string text;
    std::optional<Copies> read;  // none: kept aside
  };
  const std::vector<Case> cases = {
      {R"({"last_made":7,"pages_at_last":3})", Copies{7, 3}},
      {R"({"last_made":null,"pages_at_last":null})", Copies{}},
      {R"({"last_made":7})", Copies{7, std::nullopt}},
      {R"({"pages_at_last":0,"more":"x"})", Copies{std::nullopt, 0}},
      {R"({"last_made":"x"})", std::nullopt},
      {R"({"last_made":7,"pages_at_last":"3"})", std::nullopt},
      {R"({"last_made":7.5})", std::nullopt},
      {R"({"last_made":true})", std::nullopt},
      {R"({"last_made":[7]})", std::nullopt},
      {R"({"pages_at_last":18446744073709551615})", std::nullopt},
      {R"({})", std::nullopt},
      {R"({"made":7,"pages":3})", std::nullopt},
      {R"([7,3])", std::nullopt},
      {R"("copies")", std::nullopt},
      {R"(null)", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    testing::TempDir dir;
    const fs::path file = dir / "copies.json";
    testing::write_text(file, c.text);
    EXPECT_EQ(copies_read(dir.path()), c.read.value_or(Copies{}));
    std::vector<std::string> aside;
    for (const auto& entry : fs::directory_iterator(dir.path()))
      if (entry.path().filename().string().starts_with("copies.json.damaged-"))
        aside.push_back(testing::read_text(entry.path()));
    if (c.read) {
      EXPECT_TRUE(aside.empty());
      EXPECT_EQ(testing::read_text(file), c.text);
      continue;
    }
    EXPECT_EQ(aside, std::vector<std::string>{c.text});
    // The next copy's record takes an empty place.
    ASSERT_TRUE(copies_write(dir.path(), Copies{8, 1}));
    EXPECT_EQ(copies_read(dir.path()), (Copies{8, 1}));
  }
}

}  // namespace
}  // namespace copy_archive_test
}  // namespace lumaro::copy
