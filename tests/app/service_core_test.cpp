/*
 * Runs the service module through a test fixture, from its small pure helpers up to whole
 * commands. The table tests cross-check the command table against the arms and the account client,
 * since those lists are kept apart and must agree by name. The later tests build a service over a
 * data folder and drive it through its guards, permits and command entry. Time comes from the
 * fixture's clock, which moves when a test advances it, so durations are exact. Tests that need
 * overlapping work line it up with a latch and a shared future instead of sleeping.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <latch>
#include <memory>
#include <set>
#include <stdexcept>
#include <string_view>
#include <thread>
#include <vector>

#include "app/account/accounts.hpp"
#include "app/account/commands.hpp"
#include "app/marking/commands.hpp"
#include "app/service/arms.hpp"
#include "app/service/dispatch.hpp"
#include "tests/support/guarded.hpp"
#include "tests/support/service_fixture.hpp"

namespace lumaro::service {
namespace {

using namespace std::chrono_literals;
using testing::fail_holding;
using testing::ServiceFixture;

// An online service is named but nobody signed in on this device: no store.
std::map<std::string, std::string> signed_out() { return {{"LUMARO_SERVICE_URL", "https://service.invalid"}}; }

// ---- small functions of the service module ------------------------------------------

TEST(ServiceRequired, TakesATextMemberOrAnswersMissing) {
  // One payload covers the cases side by side: a text member, a number, a null and, through the
  // key "absent", no member at all. The last three must give the same error, so a caller can't
  // tell a wrong type from a missing member.
  const auto args = json::Value::parse(R"({"notebookId":"n-1","count":3,"none":null})");
  ASSERT_TRUE(required(args, "notebookId").has_value());
  EXPECT_EQ(*required(args, "notebookId"), "n-1");
  for (const auto* key : {"count", "none", "absent"}) {
    const auto missing = required(args, key);
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().code, "invalid_request");
    EXPECT_EQ(missing.error().message, std::string("Missing ") + key + ".");
  }
  // Arguments that are not an object are refused in the same way. An array holding the text
  // "notebookId" has no member of that name, and a null payload has no members, so both answer an
  // error instead of throwing.
  EXPECT_EQ(required(json::Value::array({"notebookId"}), "notebookId").error().message, "Missing notebookId.");
  EXPECT_EQ(required(json::Value(nullptr), "guideId").error().message, "Missing guideId.");
}

TEST(ServiceTerminalReason, MapsRequestFailures) {
  // Several request codes fold into one reason: "timeout" and "network_error" both become
  // "network_error", while "response_limit" keeps its name. The last two cases, a provider code
  // and an empty one, both end as "protocol_incomplete".
  EXPECT_EQ(terminal_reason("timeout"), "network_error");
  EXPECT_EQ(terminal_reason("network_error"), "network_error");
  EXPECT_EQ(terminal_reason("canceled"), "user_canceled");
  EXPECT_EQ(terminal_reason("response_limit"), "response_limit");
  EXPECT_EQ(terminal_reason("provider_error"), "provider_interrupted");
  EXPECT_EQ(terminal_reason("provider_access"), "protocol_incomplete");
  EXPECT_EQ(terminal_reason(""), "protocol_incomplete");
}

TEST(ServiceSummaryLimit, TakesANonNegativeIntegerElseTheDefault) {
  const auto limit = [](const char* args) { return arms::summary_limit(json::Value::parse(args)); };
  // Zero is a valid number here and must not be mistaken for "no limit given", which would turn it
  // into 100.
  EXPECT_EQ(limit(R"({"limit":0})"), 0U);
  EXPECT_EQ(limit(R"({"limit":500})"), 500U);  // the store keeps it within 1 to 200
  // From here on the argument is negative, fractional, text, absent, or the payload is null. Each
  // gives the default of 100 and no error, so text such as "10" is not converted to a number.
  EXPECT_EQ(limit(R"({"limit":-5})"), 100U);
  EXPECT_EQ(limit(R"({"limit":2.5})"), 100U);
  EXPECT_EQ(limit(R"({"limit":"10"})"), 100U);
  EXPECT_EQ(limit(R"({})"), 100U);
  EXPECT_EQ(limit(R"(null)"), 100U);
}

// ---- the command table ------------------------------------------------------------------

TEST(ServiceDispatchTable, HoldsEveryNameOnceWithItsFamilyAndPath) {
  // Indexing these maps creates a missing key with the count 0, so a family that vanished from the
  // table shows up below as 0 against its expected number.
  std::map<Family, int> families;
  std::map<Path, int> paths;
  std::set<std::string_view> names;
  for (const CommandName& entry : command_table()) {
    // insert() reports false in its second member when the name is already in the set, so a
    // repeated name fails here and is printed.
    EXPECT_TRUE(names.insert(entry.name).second) << entry.name;
    ++families[entry.family];
    ++paths[entry.path];
  }
  // The family counts below add up to this total: 36 + 7 + 40 + 72 + 11 + 4 + 32 = 202. Adding or
  // removing a command therefore means changing both the total and the count of its family.
  EXPECT_EQ(names.size(), 202U);
  EXPECT_EQ(families[Family::Account], 36);
  EXPECT_EQ(families[Family::Copy], 7);
  EXPECT_EQ(families[Family::Read], 40);
  EXPECT_EQ(families[Family::Change], 72);
  EXPECT_EQ(families[Family::Review], 11);
  EXPECT_EQ(families[Family::Preview], 4);
  EXPECT_EQ(families[Family::Operation], 32);
  // The three path counts add up to 36 + 35 + 1 = 72, the same number as the changing commands.
  EXPECT_EQ(paths[Path::Document], 36);
  EXPECT_EQ(paths[Path::Store], 35);
  EXPECT_EQ(paths[Path::Delete], 1);
}

// The table, the arms and the account client's own table agree name by name:
// every exact name has an arm in the application's table, and the account
// names are those the account client answers (bar those with arms of their
// own, which it does not answer, and "voice_clip").
TEST(ServiceDispatchTable, AgreesNameByNameWithTheArmsAndTheAccountClient) {
  const std::shared_ptr<const arms::Table> application = marking::commands();
  std::set<std::string_view> account_names;
  for (const CommandName& entry : command_table()) {
    // A null answer from exact_name sorts out the entries that are reached by prefix. Those must
    // be copy names or account names; any other family in that branch fails the test.
    if (exact_name(entry.name) != nullptr) {
      const arms::Arm& arm = application->at(entry);
      // One of the two function slots is enough, since an arm may be synchronous or asynchronous.
      EXPECT_TRUE(arm.sync != nullptr || arm.async != nullptr) << entry.name << " has no arm";
    } else if (entry.family == Family::Copy) {
      EXPECT_TRUE(entry.name.starts_with("copy_")) << entry.name;
    } else {
      EXPECT_EQ(entry.family, Family::Account) << entry.name;
      account_names.insert(entry.name);
    }
  }
  std::set<std::string_view> answered;
  for (const std::string_view name : account::command_names()) {
    answered.insert(name);
    const CommandName* entry = exact_name(name);
    // An answered name passes in two ways: as a generic account name gathered above, or as an
    // exact name whose family is Account. The null check comes first because exact_name gives null
    // for the generic names.
    EXPECT_TRUE(account_names.contains(name) || (entry != nullptr && entry->family == Family::Account))
        << name << " is answered by the account client but not in the table";
  }
  // The opposite direction, which the loop above can't show: a name in the table that the client
  // would leave unanswered.
  for (const std::string_view name : account_names)
    EXPECT_TRUE(answered.contains(name)) << name << " is in the table but the account client does not answer it";
}

// The reading arms are kept in a list of their own, by name: it holds the
// table's reading commands, each once, and nothing else, so that a reading
// command added to one list and not the other fails here.
TEST(ServiceDispatchTable, TheReadingArmsAreTheTablesReadingCommands) {
  std::vector<std::string_view> reads;
  for (const CommandName& entry : command_table())
    if (entry.family == Family::Read) reads.push_back(entry.name);
  std::vector<std::string_view> armed = arms::read_arm_names();
  // This check has to come before the sort of the same list below; afterwards it would pass
  // whatever order the arms were kept in.
  EXPECT_TRUE(std::is_sorted(armed.begin(), armed.end())) << "the reading arms are looked up by halving";
  std::sort(reads.begin(), reads.end());
  std::sort(armed.begin(), armed.end());
  // Both sides are sorted vectors, not sets, so a name listed twice on one side makes them differ
  // in length and fails.
  EXPECT_EQ(armed, reads);
}

TEST(ServiceDispatchTable, MatchesExactNamesOnly) {
  EXPECT_NE(exact_name("list_notebooks"), nullptr);
  EXPECT_NE(exact_name("account_delete"), nullptr);
  EXPECT_NE(exact_name("account_forget"), nullptr);
  EXPECT_NE(exact_name("account_carry_answer"), nullptr);
  EXPECT_NE(exact_name("voice_clip"), nullptr);
  EXPECT_NE(exact_name("read_hand"), nullptr);
  EXPECT_EQ(exact_name("read_hand")->family, Family::Operation);
  // Copy names and the generic account names are reached by their prefixes.
  EXPECT_EQ(exact_name("copy_make"), nullptr);
  EXPECT_EQ(exact_name("account_view"), nullptr);
  // Near misses: a capital letter, a space before or after, a missing last letter, the empty name
  // and the bare prefixes. None is trimmed or folded to a known name.
  for (const auto* name : {"List_notebooks", "list_notebooks ", "list_notebook", "", "copy", "account", " list_notebooks"})
    EXPECT_EQ(exact_name(name), nullptr) << '"' << name << '"';
}

TEST(ServiceDispatchTable, ClassesNamesForTheCommandEntry) {
  // This classing is separate from the family in the table: "read_hand" counts as a reading name
  // here although its family is Operation.
  EXPECT_TRUE(reading_name("list_notebooks"));
  EXPECT_TRUE(reading_name("read_hand"));
  EXPECT_TRUE(reading_name("open_notebook"));
  // The bare word "list" is not enough to count as a reading name.
  EXPECT_FALSE(reading_name("list"));
  EXPECT_FALSE(reading_name("rename_notebook"));
  EXPECT_TRUE(window::local("account_sign_out"));
  // An account name is local by its prefix, even with a made-up ending.
  EXPECT_TRUE(window::local("account_anything"));
  EXPECT_TRUE(window::local("copy_make"));
  EXPECT_TRUE(window::local("copy_cancel"));
  // An exception among the copy names: unlike "copy_make" and "copy_cancel", this one is not
  // local.
  EXPECT_FALSE(window::local("copy_restore"));
  EXPECT_TRUE(window::local("voice_clip"));
  EXPECT_FALSE(window::local("open_notebook"));
}

TEST(ServiceDispatchTable, OnlyTheLogicProofCommandsSkipThePermits) {
  EXPECT_TRUE(logic_edit("create_logic_proof"));
  EXPECT_TRUE(logic_edit("edit_logic_proof"));
  EXPECT_TRUE(logic_edit("remove_logic_proof"));
  // Whatever the payload says ("family": "logic-v1"), these take a permit.
  EXPECT_FALSE(logic_edit("remove_math_item"));
  EXPECT_FALSE(logic_edit("accept_math_items"));
  EXPECT_FALSE(logic_edit("append_working_step"));
  // Only the changing commands are edits; check_logic_proof is an operation.
  for (const CommandName& entry : command_table()) {
    // The family test keeps operations that logic_edit may also accept out of the path check.
    if (entry.family == Family::Change && logic_edit(entry.name)) {
      EXPECT_EQ(entry.path, Path::Document) << entry.name;
    }
  }
}

// ---- construction and locks ------------------------------------------------------------

TEST(ServiceConstruction, WithoutAServiceAddressTheStoreLivesInTheDataFolder) {
  ServiceFixture fixture;
  EXPECT_TRUE(fixture.service().store().has_value());
  EXPECT_TRUE(std::filesystem::exists(fixture.data() / "notebooks.sqlite3"));
  EXPECT_EQ(fixture.service().account().folder(), fixture.data());
}

TEST(ServiceConstruction, SignedOutItHasNoStore) {
  ServiceFixture fixture(signed_out());
  const auto guard = fixture.service().store();
  ASSERT_FALSE(guard.has_value());
  EXPECT_EQ(guard.error().code, "signed_out");
  EXPECT_EQ(guard.error().message, "Enter your account to open your pages.");
  // Being refused must also leave nothing behind: no database file may appear in the data folder.
  EXPECT_FALSE(std::filesystem::exists(fixture.data() / "notebooks.sqlite3"));
}

TEST(ServiceConstruction, AStoreThatCannotOpenFailsTheConstruction) {
  ServiceFixture fixture;
  fixture.service();  // holds the folder's store lock
  const auto second = fixture.open();
  ASSERT_FALSE(second.has_value());
  // The test asks for some error code without fixing which one.
  EXPECT_FALSE(second.error().code.empty());
}

TEST(ServiceLocks, APoisonedStoreLockAnswersStorageUnavailableForever) {
  ServiceFixture fixture;
  fail_holding([&] { return fixture.service().store(); });
  // Asking twice shows that the first refusal does not clear the poisoned state.
  for (int i = 0; i < 2; ++i) {
    const auto guard = fixture.service().store();
    ASSERT_FALSE(guard.has_value());
    EXPECT_EQ(guard.error().code, "storage_unavailable");
    EXPECT_EQ(guard.error().message, "The notebook store is unavailable.");
  }
}

TEST(ServiceLocks, APoisonedRequestMapAnswersRequestUnavailable) {
  ServiceFixture fixture;
  fail_holding([&] { return fixture.service().active(); });
  const auto active = fixture.service().active();
  ASSERT_FALSE(active.has_value());
  EXPECT_EQ(active.error().code, "request_unavailable");
  EXPECT_EQ(active.error().message, "Request tracking is unavailable.");
  // Shutdown must still return when the request map can't be read. It then reports no interrupted
  // requests.
  EXPECT_TRUE(fixture.service().shutdown().empty());
}

// ---- computation permits -----------------------------------------------------------------

Task<app::Result<int>> twice(AppService& service, int value) {
  // The number is captured by value because the lambda runs on a worker, apart from this
  // coroutine's frame.
  Task<app::Result<int>> work = service.compute<int>([value]() -> app::Result<int> { return 2 * value; });
  app::Result<int> result = co_await work;
  co_return result;
}

// The exception leaves the work itself on the worker, so compute has to turn it into an error
// result for the awaiting side.
Task<app::Result<int>> throwing(AppService& service) {
  Task<app::Result<int>> work =
      service.compute<int>([]() -> app::Result<int> { throw std::runtime_error("a fault inside the work"); });
  app::Result<int> result = co_await work;
  co_return result;
}

// An ordinary refusal returned by the work, in contrast to the exception above: its own code must
// reach the caller unchanged.
Task<app::Result<int>> refusing(AppService& service) {
  Task<app::Result<int>> work =
      service.compute<int>([]() -> app::Result<int> { return std::unexpected(model::AppError("not_found", "No.")); });
  app::Result<int> result = co_await work;
  co_return result;
}

// Holds a permit for as long as the test wants. The work reports its start on the latch, then
// blocks its worker until the shared future is ready, so the release must be set before anyone
// waits for the result.
Task<app::Result<int>> waiting(AppService& service, std::shared_ptr<std::latch> started,
                               std::shared_future<void> release) {
  // Both captures are copies that share ownership, so the latch and the future's state live as
  // long as the work needs them.
  Task<app::Result<int>> work = service.compute<int>([started, release]() -> app::Result<int> {
    started->count_down();
    release.wait();
    return 7;
  });
  app::Result<int> result = co_await work;
  co_return result;
}

TEST(ServicePermits, WorkRunsOnAWorkerAndAnswersItsResult) {
  ServiceFixture fixture;
  // Comparing a result with a plain number is true only when it holds a value equal to that
  // number, so an error also fails here: 2 * 21 = 42.
  EXPECT_EQ(fixture.await(twice(fixture.service(), 21)), 42);
  const auto refused = fixture.await(refusing(fixture.service()));
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().code, "not_found");
}

TEST(ServicePermits, BothPermitsHeldRefusesAtOnce) {
  ServiceFixture fixture;
  // Taking the permits directly fills both places without starting any work, which makes the
  // refusal below independent of timing.
  auto first = fixture.service().permits().try_computation();
  auto second = fixture.service().permits().try_computation();
  ASSERT_TRUE(first && second);
  const auto busy = fixture.await(twice(fixture.service(), 1));
  ASSERT_FALSE(busy.has_value());
  EXPECT_EQ(busy.error().code, "computation_busy");
  EXPECT_EQ(busy.error().message, "Mathematical review is busy. Your input remains available.");
  // Gives back one permit while the second stays held, so one free place is enough for the next
  // computation to run: 2 * 2 = 4.
  first->release();
  EXPECT_EQ(fixture.await(twice(fixture.service(), 2)), 4);
}

TEST(ServicePermits, AWorkThatFailsAbnormallyFreesItsPermit) {
  ServiceFixture fixture;
  const auto failed = fixture.await(throwing(fixture.service()));
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().code, "computation_error");
  EXPECT_EQ(failed.error().message, "The mathematical computation could not finish.");
  // Getting two permits at once proves that the failed work returned its own. Had it kept one, the
  // second attempt would come back empty.
  auto a = fixture.service().permits().try_computation();
  auto b = fixture.service().permits().try_computation();
  EXPECT_TRUE(a && b);
}

TEST(ServicePermits, AThirdComputationIsRefusedWhileTwoRun) {
  ServiceFixture fixture;
  AppService& service = fixture.service();
  // Counts both blocked works, so it opens once each of them is running.
  auto started = std::make_shared<std::latch>(2);
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::promise<app::Result<int>> a, b;
  // The callbacks write to local promises by reference. The test must therefore collect both
  // results before it ends, as it does below.
  service::start<app::Result<int>>(waiting(service, started, released), [&](app::Result<int> r) { a.set_value(r); });
  service::start<app::Result<int>>(waiting(service, started, released), [&](app::Result<int> r) { b.set_value(r); });
  // Without this wait the third computation could get in before the other two had taken their
  // permits, and the refusal would depend on timing.
  started->wait();
  const auto third = fixture.await(twice(service, 3));
  ASSERT_FALSE(third.has_value());
  EXPECT_EQ(third.error().code, "computation_busy");
  // Reads that need no permit still answer meanwhile.
  EXPECT_TRUE(fixture.run("provider_status", json::Value::object()).has_value());
  // One call frees both works, because each holds a copy of the same shared future.
  release.set_value();
  // get() blocks until the callback has delivered the result, so both works are done before the
  // last computation asks for a permit.
  EXPECT_EQ(a.get_future().get(), 7);
  EXPECT_EQ(b.get_future().get(), 7);
  EXPECT_EQ(fixture.await(twice(service, 4)), 8);
}

// ---- shutdown ------------------------------------------------------------------------------

TEST(ServiceShutdown, StopsEveryRunningRequestAndRecordsItsDuration) {
  ServiceFixture fixture;
  AppService& service = fixture.service();
  auto [cancel_a, seen_a] = watch();
  auto [cancel_b, seen_b] = watch();
  {
    // The block ends the guard's life before the test goes on, as shutdown needs the request map
    // too.
    auto active = service.active();
    ASSERT_TRUE(active.has_value());
    (**active)["request-a"] = ActiveRequest{cancel_a, fixture.clock().monotonic()};
  }
  fixture.clock().advance(1480ms);
  {
    auto active = service.active();
    (**active)["request-b"] = ActiveRequest{cancel_b, fixture.clock().monotonic()};
  }
  // The clock now stands 1500.7 ms after request-a began and 20.7 ms after request-b. The uneven
  // 700 microseconds show whether durations are cut or rounded.
  fixture.clock().advance(20ms + 700us);
  // Neither signal may be set yet, so the checks after shutdown prove that shutdown sent them.
  EXPECT_FALSE(seen_a.get());
  EXPECT_FALSE(seen_b.get());

  const std::vector<Interrupted> recorded = service.shutdown();
  // Durations are cut to whole milliseconds: 1500.7 gives 1500 and 20.7 gives 20, where rounding
  // would give 1501 and 21.
  EXPECT_EQ(recorded, (std::vector<Interrupted>{{"request-a", 1500}, {"request-b", 20}}));
  EXPECT_TRUE(seen_a.get());
  EXPECT_TRUE(seen_b.get());
}

TEST(ServiceShutdown, WithoutAStoreItStillSendsTheCancelSignals) {
  ServiceFixture fixture(signed_out());
  auto [cancel, seen] = watch();
  (**fixture.service().active())["request"] = ActiveRequest{cancel, fixture.clock().monotonic()};
  fixture.clock().advance(5ms);
  // The interrupted request is still reported with its 5 ms, although there is no store to open in
  // this state.
  EXPECT_EQ(fixture.service().shutdown(), (std::vector<Interrupted>{{"request", 5}}));
  EXPECT_TRUE(seen.get());
}

// ---- command entry -----------------------------------------------------------------------

TEST(ServiceCommand, AThrowingArmAnswersAnErrorAndTheServiceGoesOn) {
  ServiceFixture fixture;
  // The lambda has no co_await or co_return, so it is a plain function and the exception leaves
  // the call itself, before any task exists to carry it. The command entry must catch that case as
  // well.
  fixture.stand_in("validate_expression", [](AppService&, std::string, json::Value) -> Task<Answer> {
    throw std::runtime_error("an arm with a fault");
  });
  const auto answer = fixture.run("validate_expression", json::Value::object());
  ASSERT_FALSE(answer.has_value());
  EXPECT_EQ(answer.error().code, "internal_error");
  // A second command on the same service shows that the fault did not stop it.
  EXPECT_TRUE(fixture.run("provider_status", json::Value::object()).has_value());
}

TEST(ServiceCommand, ProviderStatusWithoutSettings) {
  ServiceFixture fixture;
  const auto status = fixture.run("provider_status", json::Value::object());
  ASSERT_TRUE(status.has_value());
  json::Value expected = json::Value::object();
  // The settings path is reported even though nothing is configured, and a null diagnostic means
  // there is no complaint about it.
  expected["configuration"] = {{"diagnostic", nullptr}, {"path", (fixture.data() / "providers.env").string()}};
  expected["imageRecognitionAvailable"] = false;
  expected["recognitionAvailable"] = false;
  expected["tutorAvailable"] = false;
  expected["tutorModel"] = "deepseek-flash";
  // Compares the whole answer, not single members, and prints the actual one on a mismatch.
  EXPECT_TRUE(json::equal(*status, expected)) << status->dump();
}

TEST(ServiceCommand, ProviderStatusFromTheEnvironment) {
  ServiceFixture fixture(std::map<std::string, std::string>{{"MYSCRIPT_API_KEY_LUMARO", "a"},
                                                            {"MYSCRIPT_HMAC_KEY_LUMARO", "b"},
                                                            {"DEEPSEEK_API_KEY_LUMARO", " c "},
                                                            {"MATHPIX_APP_ID_LUMARO", "d"},
                                                            {"LUMARO_TUTOR_MODEL", "deepseek-reasoner"}});
  const auto status = fixture.run("provider_status", json::Value::object());
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ((*status)["recognitionAvailable"], true);
  // The tutor's key is given with spaces around it and still counts as present.
  EXPECT_EQ((*status)["tutorAvailable"], true);
  EXPECT_EQ((*status)["imageRecognitionAvailable"], false);  // one of the two page-photo settings
  // The model named in the environment replaces the default seen in the test above.
  EXPECT_EQ((*status)["tutorModel"], "deepseek-reasoner");
}

}  // namespace
}  // namespace lumaro::service
