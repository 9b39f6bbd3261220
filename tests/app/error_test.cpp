/*
 * Checks AppError from both sides: how it is written to and read from JSON, and how failures of
 * the layers below turn into one. Database and JSON failures get a fixed code and sentence and
 * lose their own wording, while provider and engine failures keep their code and message. The
 * conversions are implicit, so the tests simply assign the lower error to an AppError or let
 * LUMARO_TRY carry it up.
 */
#include "app/model/error.hpp"

#include <gtest/gtest.h>

#include "app/base/error.hpp"
#include "app/model/provider_error.hpp"
#include "core/json/record.hpp"

namespace lumaro::model {
namespace {

// The two written forms: text() keeps the record's own member order, value_text() sorts the keys.
std::string text(const AppError& e) { return json::to_text(e); }
std::string value_text(const AppError& e) { return json::write(json::to_value(e)); }

TEST(AppErrorJson, WritesOnlyPresentMembersInBothForms) {
  AppError plain("invalid_request", "Missing commandId.");
  EXPECT_EQ(text(plain), R"({"code":"invalid_request","message":"Missing commandId."})");

  // Index 0 must still be written: the writer goes by whether the member is present, not by
  // whether it is zero.
  AppError at = AppError::at_statement(plain, 0, "");
  EXPECT_EQ(text(at), R"({"code":"invalid_request","message":"Missing commandId.","statementIndex":0,"statementText":""})");

  // The error already names a statement, and the new one takes its place: index 0 becomes 3.
  AppError replaced = AppError::at_statement(at, 3, "x=2");
  EXPECT_EQ(replaced.statement_index, 3U);
  EXPECT_EQ(replaced.statement_text, "x=2");

  AppError full = replaced;
  // The OS code is signed and is written as it is, without taking its absolute value.
  full.transport = TransportDetails{TransportPhase::Read, TransportIoKind::ConnectionReset, -104};
  EXPECT_EQ(text(full),
            R"({"code":"invalid_request","message":"Missing commandId.","transport":{"phase":"read","ioKind":"connection_reset","osCode":-104},"statementIndex":3,"statementText":"x=2"})");
  // The forms differ in order: "transport" stands before "statementIndex" in the text but last
  // here, and "phase" moves from first to last inside it.
  EXPECT_EQ(value_text(full),
            R"({"code":"invalid_request","message":"Missing commandId.","statementIndex":3,"statementText":"x=2","transport":{"ioKind":"connection_reset","osCode":-104,"phase":"read"}})");
}

TEST(AppErrorJson, ReadsByItsRules) {
  struct Case {
    const char* text;
    const char* written;  // nullptr: refused
  };
  // Optional members given as null are dropped, and so are unknown keys. A transport needs a known
  // phase, so both {} and "dns" are refused. Kinds are matched by their written names, "timed_out"
  // and not "TimedOut". A statement index cannot be negative, though an osCode can.
  const Case cases[] = {
      {R"({"code":"a","message":"b","statementIndex":null})", R"({"code":"a","message":"b"})"},
      {R"({"message":"b","code":"a","extra":[1,{"x":2}]})", R"({"code":"a","message":"b"})"},
      {R"({"code":"a","message":"b","transport":{"phase":"connect"}})",
       R"({"code":"a","message":"b","transport":{"phase":"connect"}})"},
      {R"({"code":"a","message":"b","transport":{"phase":"send","ioKind":null,"osCode":-5}})",
       R"({"code":"a","message":"b","transport":{"phase":"send","osCode":-5}})"},
      {R"({"code":"a"})", nullptr},
      {R"({"code":"a","message":"b","code":"c"})", nullptr},
      {R"({"code":"a","message":"b","transport":{"phase":"dns"}})", nullptr},
      {R"({"code":"a","message":"b","transport":{"phase":"read","ioKind":"TimedOut"}})", nullptr},
      {R"({"code":"a","message":"b","transport":{}})", nullptr},
      {R"({"code":"a","message":7})", nullptr},
      {R"({"code":"a","message":"b","statementIndex":-1})", nullptr},
      {R"({"code":"a","message":"b"} x)", nullptr},
  };
  for (const Case& c : cases) {
    auto read = json::from_text<AppError>(c.text);
    if (c.written == nullptr) {
      EXPECT_FALSE(read.has_value()) << c.text;
    } else {
      // Asserted rather than expected, since the next line dereferences the result.
      ASSERT_TRUE(read.has_value()) << c.text << ": " << read.error().message;
      EXPECT_EQ(text(*read), c.written);
    }
  }
}

TEST(FailureMappings, DatabaseFailuresBecomeFixedStorageFailures) {
  // SQLite keeps the primary code in the low eight bits of an extended one, and the mapping
  // follows it: 517 is 2 * 256 + 5 and ends up with plain 5 as locked, 1032 is 4 * 256 + 8 and
  // counts as unwritable. 266 is 256 + 10, which has no class of its own and falls to
  // storage_error, as do failures that carry no SQLite code.
  const std::pair<base::Error, const char*> cases[] = {
      {base::Error::sqlite(517, "database is locked (snapshot)"), "storage_locked"},
      {base::Error::sqlite(5, "busy"), "storage_locked"},
      {base::Error::sqlite(6, "locked"), "storage_locked"},
      {base::Error::sqlite(266, "disk I/O error"), "storage_error"},
      {base::Error::sqlite(1032, "readonly moved"), "storage_unwritable"},
      {base::Error::sqlite(3, "perm"), "storage_unwritable"},
      {base::Error::sqlite(13, "full"), "storage_unwritable"},
      {base::Error::sqlite(14, "cantopen"), "storage_unwritable"},
      {base::Error::sqlite(11, "corrupt"), "storage_corrupt"},
      {base::Error::sqlite(26, "notadb"), "storage_corrupt"},
      {base::Error::sqlite(2, "internal"), "storage_error"},
      {base::Error::sqlite(27, "notice"), "storage_error"},
      {base::Error::sqlite(19, "constraint"), "storage_error"},
      {base::Error::binding("column type mismatch"), "storage_error"},
      {base::Error::no_rows(), "storage_error"},
      {base::Error::read("no column 3"), "storage_error"},
  };
  // Each code has one sentence. A new code in the table above needs an entry here, or at() throws.
  const std::map<std::string, std::string> sentences = {
      {"storage_unwritable", "The notebook store cannot currently be written."},
      {"storage_locked", "Another operation is using the notebook database."},
      {"storage_corrupt", "The notebook database is corrupt or unreadable."},
      {"storage_error", "The notebook storage operation could not be completed."},
  };
  for (const auto& [failure, code] : cases) {
    AppError e = failure;
    EXPECT_EQ(e.code, code) << failure.display();
    // SQLite's own message never gets through: both "busy" and "locked" give the same sentence.
    EXPECT_EQ(e.message, sentences.at(code));
    EXPECT_FALSE(e.transport.has_value());
    EXPECT_FALSE(e.statement_index.has_value());
  }
}

TEST(FailureMappings, JsonProviderAndRejection) {
  // The detail is made up so that it would stand out; the exact comparison below proves that none
  // of it reaches the message.
  AppError from_json = json::Error{"missing field \"secret detail\" at byte 3"};
  EXPECT_EQ(text(from_json), R"({"code":"invalid_data","message":"The notebook command or stored record is invalid."})");

  AppError with_transport = providers::ProviderError{"tutor_network", "The tutor could not be reached.",
                                                     TransportDetails{TransportPhase::Connect, TransportIoKind::TimedOut, 110}};
  EXPECT_EQ(json::write(rejection(with_transport)),
            R"({"code":"tutor_network","message":"The tutor could not be reached.","transport":{"ioKind":"timed_out","osCode":110,"phase":"connect"}})");
  AppError without = providers::ProviderError{"tutor_status", "The tutor refused the request.", std::nullopt};
  // Without transport details the key is missing altogether, not null.
  EXPECT_FALSE(rejection(without).contains("transport"));

  // Failures carried up through LUMARO_TRY convert on the way.
  auto lower = []() -> json::Result<int> { return json::fail("bad"); };
  // The addition runs only on success. Here LUMARO_TRY leaves the lambda early with a json::Error,
  // which the declared return type turns into an AppError, so the code is the one seen for JSON
  // failures above.
  auto upper = [&]() -> app::Result<int> { return LUMARO_TRY(lower()) + 1; };
  EXPECT_EQ(upper().error().code, "invalid_data");
}

}  // namespace
}  // namespace lumaro::model

#include "core/failures/math_error.hpp"

namespace lumaro::model {
namespace {

// Unlike storage failures, these messages are passed on word for word, so rewording one in the
// engine changes this text as well.
TEST(FailureMappings, EngineFailuresKeepCodeAndMessage) {
  const AppError e = math_error(MathError::computation_limit());
  EXPECT_EQ(json::to_text(e),
            R"({"code":"computation_limit","message":"This expression requires more symbolic expansion than the current notebook supports."})");
}

}  // namespace
}  // namespace lumaro::model
