// Reading one handwritten row through the command runner, as the page does it:
// against a fake row reader of the page-photo service on 127.0.0.1 (a good
// answer, a slow one, a malformed one, a refused size), the limits of a row
// refused before any reader is asked, the online service reading for a
// signed-in device without the page-photo keys, and no reader at all.
#include "app/marking/read_hand.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <limits>
#include <mutex>
#include <string>
#include <thread>

#include "app/service/runner.hpp"
#include "tests/app/fake_page_photos.hpp"
#include "tests/app/online_readings_fixture.hpp"
#include "tests/app/provided_service_fixture.hpp"
#include "tests/support/fake_service.hpp"

namespace lumaro::service::marking {
namespace read_hand_test {
namespace {

using testing_support::kAppId;
using testing_support::kAppKey;
using testing_support::page_readers;
using namespace std::chrono_literals;

constexpr std::string_view kNoStrokes = R"({"error":{"code":"invalid_request","message":"Supply the strokes of the row."}})";

// The row reader of the fake page-photo service: only the strokes address
// answers, so a request sent anywhere else fails.
class FakeRowReader : public testing_support::FakePagePhotos {
 public:
  using Reply = testing_support::Reply;
  FakeRowReader()
      : FakePagePhotos(true, "/v3/strokes",
                       Reply{.body = R"({"latex_styled":"x = 1 \\text{ v } x = 2","confidence":0.93})"}) {}
  std::string page_url() const { return url(); }
};

class ReadHand : public testing_support::ProvidedServiceTest {
 protected:
  void SetUp() override { open(readers()); }

  providers::Providers readers(bool keys = true) {
    providers::Providers made = page_readers(rows_.page_url(), keys);
    made.row_timeout = 1500ms;
    return made;
  }

  // The answer line of "read_hand" with these arguments.
  std::string read(const std::string& args) {
    const std::optional<std::string> line = run_line(*service_, R"({"command":"read_hand","args":)" + args + "}");
    return line.value_or("<none>");
  }
  json::Value error_of(const std::string& args) {
    const json::Result<json::Value> parsed = json::parse(read(args));
    if (!parsed || !parsed->contains("error")) return json::Value();
    return (*parsed)["error"];
  }

  FakeRowReader rows_;
};

// Two strokes, one in each of the forms a stroke may take.
constexpr std::string_view kTwoStrokes = R"({"strokes":[{"x":[0,10000],"y":[5,6.5]},[[-0.0],[3]]]})";

TEST_F(ReadHand, AFinishedRowIsAnsweredAsItsLinesJoinedWithItsReading) {
  EXPECT_EQ(read(std::string(kTwoStrokes)),
            R"({"ok":{"confidence":0.93,"finished":true,"latex":"x = 1 \\text{ v } x = 2","lines":["x=1 ∨ x=2"],)"
            R"("text":"x=1 ∨ x=2"}})");

  // One request to the strokes address with the keys, the strokes in the order
  // received, x lists then y lists.
  const auto received = rows_.fake().received();
  ASSERT_EQ(received.size(), 1U);
  EXPECT_EQ(received[0].headers.find("app_id")->second, kAppId);
  EXPECT_EQ(received[0].headers.find("app_key")->second, kAppKey);
  EXPECT_EQ(received[0].body, R"({"strokes":{"strokes":{"x":[[0.0,10000.0],[-0.0]],"y":[[5.0,6.5],[3.0]]}}})");
}

TEST_F(ReadHand, AnUnfinishedRowIsAnsweredInItsSpellingAndARowGoesOnFromTheLineAbove) {
  struct Case {
    std::string latex;  // as the reader answers it, JSON-escaped
    std::string above;  // the "above" member, or "" for none
    std::string answer;
  };
  const Case cases[] = {
      {R"j(\\(2x+3=\\))j", "",
       R"j({"confidence":null,"finished":false,"latex":"\\(2x+3=\\)","lines":["2x+3"],"text":"2x+3="})j"},
      {"f(x", "", R"({"confidence":null,"finished":false,"latex":"f(x","lines":["f(x"],"text":"f(x"})"},
      {"=8", R"(,"above":"  2x ")", R"({"confidence":null,"finished":true,"latex":"=8","lines":["8"],"text":"8"})"},
      {"= 4", R"(,"above":"2x = 8")", R"({"confidence":null,"finished":true,"latex":"= 4","lines":["4"],"text":"4"})"},
      // A line above of only spaces, or longer than a line may be, is no line above.
      {"=8", R"(,"above":" \u00a0 ")", R"({"confidence":null,"finished":true,"latex":"=8","lines":["8"],"text":"8"})"},
      {"=8", R"(,"above":")" + std::string(241, 'y') + "\"",
       R"({"confidence":null,"finished":true,"latex":"=8","lines":["8"],"text":"8"})"},
  };
  for (const Case& c : cases) {
    rows_.reply({.body = R"({"latex_styled":")" + c.latex + "\"}"});
    EXPECT_EQ(read(R"({"strokes":[{"x":[1],"y":[1]}])" + c.above + "}"), R"({"ok":)" + c.answer + "}") << c.latex;
  }
}

TEST_F(ReadHand, TheReaderFailingEndsTheCommandWithItsFailure) {
  struct Case {
    FakeRowReader::Reply reply;
    std::string code, message;
  };
  const Case cases[] = {
      {{.pause = 6s},
       "timeout",
       "The provider request timed out. The received text has been kept; you can request another attempt explicitly."},
      {{.body = "{\"latex_styled\":"},
       "invalid_provider_response",
       "The provider returned an unreadable response. You can request another response explicitly."},
      {{.status = 413, .body = "{}"},
       "provider_limit",
       "The provider rejected the size of this request. Use a smaller expression or question."},
      {{.body = R"({"error":"no","error_info":{"id":"strokes_no_content"}})"},
       "hand_unreadable",
       "The row could not be read. Write it again, or use the keys."},
      // A reading that leaves no line once its delimiters and "=" signs are gone.
      {{.body = R"j({"latex_styled":"\\( = \\)"})j"}, "hand_unreadable",
       "The row could not be read. Write it again, or use the keys."},
  };
  for (const Case& c : cases) {
    rows_.reply(c.reply);
    const auto start = std::chrono::steady_clock::now();
    const json::Value error = error_of(std::string(kTwoStrokes));
    EXPECT_EQ(error["code"], c.code) << c.reply.body;
    EXPECT_EQ(error["message"], c.message) << c.reply.body;
    // The slow reader is given up at its limit, not waited for.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
  }
}

// The strokes of `count` strokes of `points` points each, at (1, 2).
std::string strokes(std::size_t count, std::size_t points) {
  std::string stroke = R"({"x":[)";
  for (std::size_t i = 0; i < points; ++i) stroke += i == 0 ? "1" : ",1";
  stroke += R"(],"y":[)";
  for (std::size_t i = 0; i < points; ++i) stroke += i == 0 ? "2" : ",2";
  stroke += "]}";
  std::string out = R"({"strokes":[)";
  for (std::size_t i = 0; i < count; ++i) out += (i == 0 ? "" : ",") + stroke;
  return out + "]}";
}

TEST_F(ReadHand, StrokesOutsideTheLimitsOfARowAreRefusedBeforeAnyReaderIsAsked) {
  const std::string refused[] = {
      "{}",
      R"({"strokes":null})",
      R"({"strokes":[]})",
      R"({"strokes":{"x":[1],"y":[1]}})",
      R"({"strokes":["x"]})",
      R"({"strokes":[{"x":[1]}]})",
      R"({"strokes":[[[1]]]})",
      R"({"strokes":[{"x":[1,"2"],"y":[1,2]}]})",
      strokes(401, 1),
      strokes(1, 20'001),
      R"({"strokes":[{"x":[1,2,3],"y":[1,2]}]})",
      R"({"strokes":[{"x":[],"y":[]}]})",
      R"({"strokes":[{"x":[1],"y":[1]},{"x":[-1],"y":[1]}]})",
      R"({"strokes":[{"x":[1],"y":[10000.5]}]})",
      R"({"strokes":[{"x":[1e308],"y":[1]}]})",
  };
  for (const std::string& args : refused) EXPECT_EQ(read(args), kNoStrokes) << args.substr(0, 80);
  EXPECT_EQ(rows_.asked(), 0U);

  // Exactly at the limits, the row is read.
  const json::Result<json::Value> at_limits = json::parse(read(strokes(400, 50)));
  ASSERT_TRUE(at_limits.has_value());
  EXPECT_TRUE(at_limits->contains("ok")) << json::write(*at_limits);
  EXPECT_EQ(rows_.asked(), 1U);
}

TEST(ReadHandStrokes, NumbersThatAreNotFiniteAreRefused) {
  for (const double bad : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::quiet_NaN()}) {
    json::Value args = json::Value::object();
    args["strokes"] = json::Value::array({json::Value{{"x", json::Value::array({1.0, bad})}, {"y", json::Value::array({1.0, 1.0})}}});
    const auto read = hand_strokes(args);
    ASSERT_FALSE(read.has_value());
    EXPECT_EQ(read.error().code, "invalid_request");
  }
}

TEST(ReadHandFinished, ARowIsFinishedWhenNothingIsLeftOpen) {
  struct Case {
    std::string row;
    bool finished;
  };
  const Case cases[] = {
      {"x=2", true},       {"x+1=", false},   {"2·", false},         {"x≤", false},       {"x∨", false},
      {"f(x", false},      {"f(x)", true},    {"[1,2", false},       {"[1,2]", true},     {"x}", true},
      {"x^{2", false},     {"2,", false},     {"1/", false},         {"x ", true},        {" \u00a0 ", false},
      {"", false},         {"a±", false},     {"x=2\u2003", true},   {"(x)=(", false},    {"x>", false},
  };
  for (const Case& c : cases) EXPECT_EQ(finished(c.row), c.finished) << c.row;
}

class ReadHandOnline : public ReadHand {
 protected:
  void SetUp() override {}

  // The service with only the application id of the page-photo service, and
  // a device signed in to the online service or not.
  void open_online(bool signed_in) {
    providers::Providers made = readers(false);
    made.mathpix_app_id = std::string(kAppId);
    data_ = dir_.path() / "online";
    open(std::move(made), signed_in ? lumaro::testing::signed_in_account(data_, online_.base()) : nullptr);
  }
  std::string links() { return lumaro::testing::read_text(lumaro::testing::account_folder(data_) / "readings.json"); }

  lumaro::testing::FakeReadings online_;
  std::filesystem::path data_;
};

TEST_F(ReadHandOnline, WithoutTheKeyTheOnlineServiceReadsForASignedInDevice) {
  open_online(true);
  online_.row_reply(R"({"request":7,"latex":"2x = 8","confidence":0.5})");
  EXPECT_EQ(read(R"({"strokes":[[[1,2],[3,4]]],"notebookId":"nb-1"})"),
            R"({"ok":{"confidence":0.5,"finished":true,"latex":"2x = 8","lines":["2x=8"],"request":7,"text":"2x=8"}})");
  EXPECT_EQ(rows_.asked(), 0U);
  const auto received = online_.fake().received();
  ASSERT_EQ(received.size(), 1U);
  EXPECT_EQ(received[0].body, R"({"strokes":[{"x":[1.0,2.0],"y":[3.0,4.0]}]})");
  EXPECT_EQ(received[0].headers.find("lumaro-version")->second, "0.1.7");
  EXPECT_EQ(received[0].headers.find("authorization")->second, "Bearer " + std::string(lumaro::testing::kSessionToken));
  EXPECT_EQ(links(), R"({"7":"nb-1"})");
}

TEST_F(ReadHandOnline, OnlyAWholeRequestNumberIsARequestAndOnlyAReadingIsAnswered) {
  open_online(true);
  struct Case {
    std::string reply, answer;
  };
  const Case cases[] = {
      {R"({"latex":"x=1"})", R"({"ok":{"confidence":null,"finished":true,"latex":"x=1","lines":["x=1"],"text":"x=1"}})"},
      {R"({"request":2.5,"latex":"x=1"})",
       R"({"ok":{"confidence":null,"finished":true,"latex":"x=1","lines":["x=1"],"text":"x=1"}})"},
      {"{}",
       R"({"error":{"code":"invalid_provider_response","message":"Lumaro's service answered with something that is not a reading."}})"},
      {R"({"request":9,"latex":3})",
       R"({"error":{"code":"invalid_provider_response","message":"Lumaro's service answered with something that is not a reading."}})"},
  };
  for (const Case& c : cases) {
    online_.row_reply(c.reply);
    EXPECT_EQ(read(R"({"strokes":[[[1],[1]]],"notebookId":"nb-2"})"), c.answer) << c.reply;
  }
  // Only the one request the service named was linked, even though its answer
  // was no reading.
  EXPECT_EQ(links(), R"({"9":"nb-2"})");
}

TEST_F(ReadHandOnline, WithNeitherReaderTheCommandSaysWhatIsMissing) {
  open_online(false);
  EXPECT_EQ(read(std::string(kTwoStrokes)),
            R"({"error":{"code":"hand_reader_unavailable","message":"Configure the Mathpix application ID and key to )"
            R"(read handwriting. The keys need no reader."}})");
  EXPECT_EQ(rows_.asked(), 0U);
  EXPECT_TRUE(online_.fake().received().empty());
}

}  // namespace
}  // namespace read_hand_test
}  // namespace lumaro::service::marking
