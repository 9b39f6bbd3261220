// Page-photo and hand-row readings: the answer parsers on recorded answer
// shapes, the request bodies, and the page request against a fake page-photo
// service on 127.0.0.1 (its headers, the image and answer limits, request ids,
// slow answers and cancellation).
#include <gtest/gtest.h>

#include <thread>

#include "app/pages/base64.hpp"
#include "app/providers/pages.hpp"
#include "app/providers/providers.hpp"
#include "core/json/record.hpp"
#include "tests/support/fake_service.hpp"

namespace lumaro::providers {
namespace {

using namespace std::chrono_literals;
using lumaro::testing::FakeService;
using pages::HandStroke;
using pages::PageRecognition;
using pages::parse_page_response;
using pages::parse_strokes_response;

// The two keys are sent as headers and also listed as secrets; kAppKey is reused below as a
// request id that has to be dropped.
constexpr std::string_view kAppId = "mathpix-id-1234";
constexpr std::string_view kAppKey = "mathpix-key-secret-5678";

json::Value parsed(std::string_view text) { return json::parse(text).value(); }

TEST(PageAnswers, RefusalsReadingsAndLimits) {
  const std::string long_text(128'000, 'x');
  std::string too_long_text = long_text + "\xC3\xA9";  // one character more, two bytes
  json::Value lines2000 = json::Value::array();
  for (int i = 0; i < 2000; ++i) lines2000.push_back(i);
  // One entry more than the largest accepted array. The entries are bare numbers, and the
  // 2000-line case still gives a reading, so they need not be objects.
  json::Value lines2001 = lines2000;
  lines2001.push_back(1);
  struct Case {
    std::string name;
    json::Value answer;
    std::string code;  // empty: a reading
  };
  // A null error counts as no error, but any other value shown, even false, is a refusal. Three
  // error ids mean the photo itself cannot be read; other, missing or non-text ids give the
  // general provider error. A line_data that is present but not an array is reported as a limit,
  // while leaving it out is accepted.
  const std::vector<Case> cases = {
      {"error null is a reading", parsed(R"({"error":null,"text":"a"})"), ""},
      {"error false is a refusal", parsed(R"({"error":false,"text":"a"})"), "image_provider_error"},
      {"no content", parsed(R"({"error":"x","error_info":{"id":"image_no_content"}})"), "page_unreadable"},
      {"too large", parsed(R"({"error":"x","error_info":{"id":"image_max_size"}})"), "page_unreadable"},
      {"not supported", parsed(R"({"error":"x","error_info":{"id":"image_not_supported"}})"), "page_unreadable"},
      {"other id", parsed(R"({"error":"x","error_info":{"id":"math_confidence"}})"), "image_provider_error"},
      {"no error info", parsed(R"({"error":"x"})"), "image_provider_error"},
      {"id not text", parsed(R"({"error":"x","error_info":{"id":5}})"), "image_provider_error"},
      {"no text", parsed(R"({"line_data":[]})"), "invalid_provider_response"},
      {"text not a string", parsed(R"({"text":5})"), "invalid_provider_response"},
      {"not an object", parsed(R"([1,2])"), "invalid_provider_response"},
      {"128,000 characters", json::Value{{"text", long_text}}, ""},
      {"128,001 characters", json::Value{{"text", too_long_text}}, "response_limit"},
      {"2000 lines", json::Value{{"text", "a"}, {"line_data", lines2000}}, ""},
      {"2001 lines", json::Value{{"text", "a"}, {"line_data", lines2001}}, "response_limit"},
      {"lines an object", parsed(R"({"text":"a","line_data":{}})"), "response_limit"},
      {"lines null", parsed(R"({"text":"a","line_data":null})"), "response_limit"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto reading = parse_page_response(c.answer);
    if (c.code.empty()) {
      // The streamed part is evaluated only when the check fails, so error() is not called on a
      // result that holds a reading.
      EXPECT_TRUE(reading.has_value()) << reading.error().code;
    } else {
      // Fatal, because error() may be read only when there is no reading.
      ASSERT_FALSE(reading.has_value());
      EXPECT_EQ(reading.error().code, c.code);
    }
  }
  EXPECT_EQ(parse_page_response(parsed(R"({"text":"a","line_data":null})")).error().message,
            "This extraction exceeds the page reading limit. The original is saved; try a smaller passage.");
  EXPECT_EQ(parse_page_response(parsed(R"({"error":"x"})")).error().message,
            "Page extraction failed. Your original is saved; you can retry explicitly.");
}

TEST(PageAnswers, LinesConfidenceAndRequestId) {
  // With no line_data the reading still gets an empty array, and the duration starts at zero
  // because the parser does no timing.
  const auto plain = parse_page_response(parsed(R"({"text":"x^2","request_id":"2024_ab"})"));
  ASSERT_TRUE(plain.has_value());
  EXPECT_EQ(plain->lines, json::Value::array());
  EXPECT_EQ(plain->duration_ms, 0U);
  EXPECT_EQ(plain->provider_request_id, "2024_ab");
  EXPECT_FALSE(plain->confidence);
  // Each text is pasted unquoted into the answer, so "\"0.5\"" arrives as a JSON string and not a
  // number. Both ends of 0 to 1 are accepted. A value outside the range or of another type is
  // dropped, and the reading itself is kept: 1.5 gives a reading without confidence.
  const struct {
    std::string confidence;
    std::optional<double> expected;
  } confidences[] = {{"1", 1.0}, {"0", 0.0}, {"0.5", 0.5}, {"1.5", std::nullopt}, {"-0.1", std::nullopt},
                     {"\"0.5\"", std::nullopt}, {"null", std::nullopt}};
  for (const auto& c : confidences) {
    const auto reading = parse_page_response(parsed(R"({"text":"a","confidence":)" + c.confidence + "}"));
    ASSERT_TRUE(reading.has_value());
    EXPECT_EQ(reading->confidence, c.expected) << c.confidence;
  }
  // The line data is handed on as it came, nested arrays included.
  const json::Value data = parsed(R"([{"type":"text","cnt":[[1,2]]}])");
  EXPECT_TRUE(json::equal(parse_page_response(json::Value{{"text", "a"}, {"line_data", data}})->lines, data));

  const std::vector<std::string_view> keys = {kAppId, kAppKey};
  const std::optional<std::string> header = "hdr-1";
  // An id from the answer that is too long or has an unfit character gives way to the header id.
  // The dot in "a.b" is enough for that, although safe_request_id accepts dots.
  EXPECT_EQ(pages::page_request_id(std::string(129, 'a'), header, keys), "hdr-1");
  EXPECT_EQ(pages::page_request_id(std::string("a.b"), header, keys), "hdr-1");
  EXPECT_EQ(pages::page_request_id(std::string(128, 'a'), header, keys), std::string(128, 'a'));
  // An empty id from the answer is kept as it is and does not fall back to the header.
  EXPECT_EQ(pages::page_request_id(std::string(""), header, keys), "");
  // An id equal to a key gives no id at all, even though a usable header id is at hand.
  EXPECT_EQ(pages::page_request_id(std::string(kAppKey), header, keys), std::nullopt);
  EXPECT_EQ(pages::page_request_id(std::nullopt, std::nullopt, keys), std::nullopt);
}

TEST(RowAnswers, ReadingsAndRefusals) {
  struct Case {
    std::string name;
    std::string answer;
    std::string code;
    std::string latex;
  };
  // A latex_styled string decides the result even when blank: "   " is trimmed to nothing and
  // refused, though text holds "x". A latex_styled of another type is passed over and text is
  // used. The result is trimmed, and 1024 characters are the most it may hold.
  const std::vector<Case> cases = {
      {"styled", R"({"latex_styled":" x+1 ","text":"ignored"})", "", "x+1"},
      {"blank styled wins", R"({"latex_styled":"   ","text":"x"})", "hand_unreadable", ""},
      {"styled not text", R"({"latex_styled":5,"text":"  y = 2 "})", "", "y = 2"},
      {"neither", R"({"latex_styled":5})", "invalid_provider_response", ""},
      {"no content", R"({"error":"e","error_info":{"id":"strokes_no_content"}})", "hand_unreadable", ""},
      {"refused", R"({"error":"e","error_info":{"id":"strokes_syntax"}})", "hand_provider_error", ""},
      {"refused without id", R"({"error":"e"})", "hand_provider_error", ""},
      {"1024", R"({"text":")" + std::string(1024, 'x') + R"("})", "", std::string(1024, 'x')},
      {"1025", R"({"text":")" + std::string(1025, 'x') + R"("})", "response_limit", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto reading = parse_strokes_response(parsed(c.answer));
    if (c.code.empty()) {
      ASSERT_TRUE(reading.has_value()) << reading.error().code;
      EXPECT_EQ(reading->latex, c.latex);
    } else {
      ASSERT_FALSE(reading.has_value());
      EXPECT_EQ(reading.error().code, c.code);
    }
  }
  // A whole-number confidence is accepted and read as a double.
  EXPECT_EQ(parse_strokes_response(parsed(R"({"text":"x","confidence":1})"))->confidence, 1.0);
}

TEST(PageRequests, BodiesEndpointsAndRecords) {
  // Four bytes make one full base64 group and one padded group, so the expected text also covers
  // the "==" ending.
  const std::vector<std::uint8_t> jpeg = {0xFF, 0xD8, 0xFF, 0xD9};
  EXPECT_EQ(pages::page_body(jpeg),
            R"({"disable_itemize":true,"disable_lstlisting":true,"enable_document_layout":true,"formats":["text"],)"
            R"("include_line_data":true,"include_lines_json":false,"metadata":{"improve_mathpix":false},)"
            R"("src":"data:image/jpeg;base64,/9j/2Q=="})");
  // In a HandStroke the first list holds the x values and the second the y values. The body groups
  // them by axis, with one inner list per stroke, and writes whole numbers with a decimal point.
  EXPECT_EQ(pages::strokes_body({HandStroke{{1, 2.5}, {3, 4}}, HandStroke{{5}, {6}}}),
            R"({"strokes":{"strokes":{"x":[[1.0,2.5],[5.0]],"y":[[3.0,4.0],[6.0]]}}})");
  // A final "text" segment is swapped for "strokes". With a trailing slash the address no longer
  // ends that way and comes back unchanged.
  EXPECT_EQ(pages::row_endpoint("https://api.mathpix.com/v3/text"), "https://api.mathpix.com/v3/strokes");
  EXPECT_EQ(pages::row_endpoint("https://api.mathpix.com/v3/text/"), "https://api.mathpix.com/v3/text/");

  // The JSON forms the online service answers in: arrays too, repeated keys refused.
  const auto from_array = json::from_value<PageRecognition>(parsed(R"(["t",[],null,"r",7])"));
  // An array is read by position: the fourth entry becomes the request id and the fifth the
  // duration.
  ASSERT_TRUE(from_array.has_value());
  EXPECT_EQ(from_array->provider_request_id, "r");
  EXPECT_EQ(from_array->duration_ms, 7U);
  // Every required field is present here, so the repeated "text" is what gets it refused. The next
  // check leaves out durationMs instead.
  EXPECT_FALSE(json::from_text<PageRecognition>(R"({"text":"a","text":"b","lines":[],"durationMs":1})"));
  EXPECT_FALSE(json::from_value<PageRecognition>(parsed(R"({"text":"a","lines":[]})")));
  EXPECT_EQ(json::to_text(HandStroke{{1}, {2}}), R"({"x":[1.0],"y":[2.0]})");
}

// A fake page-photo service: answers what the test sets, after an optional pause.
class FakeMathpix {
 public:
  // The handler runs on a server thread while the test may call answer(), so both go through
  // mutex_.
  FakeMathpix() {
    fake_.server().Post("/v3/text", [this](const httplib::Request& request, httplib::Response& response) {
      fake_.keep(request);
      std::string body;
      std::chrono::milliseconds pause{0};
      {
        // The lock covers just the copying. Sleeping while holding it would block answer() for the
        // whole pause.
        std::lock_guard lock(mutex_);
        body = body_;
        pause = pause_;
      }
      std::this_thread::sleep_for(pause);
      // Sent with every answer, so a test can tell the header id from the one inside the body.
      response.set_header("x-request-id", "header-id-9");
      response.set_content(body, "application/json");
    });
    fake_.start();
  }
  void answer(std::string body, std::chrono::milliseconds pause = 0ms) {
    std::lock_guard lock(mutex_);
    body_ = std::move(body);
    pause_ = pause;
  }
  // Returns a separate object with its own client, so a test can remove a key or shorten a timeout
  // without changing the service or another Providers.
  Providers providers() {
    Providers made;
    made.client = HttpClient::make();
    made.page_endpoint = fake_.url("/v3/text");
    made.mathpix_app_id = std::string(kAppId);
    made.mathpix_app_key = std::string(kAppKey);
    return made;
  }
  FakeService& fake() { return fake_; }

 private:
  std::mutex mutex_;
  std::string body_ = R"({"text":"x"})";
  std::chrono::milliseconds pause_{0};
  // Declared last and so destroyed first, while the mutex, body and pause that its handler reads
  // still exist.
  FakeService fake_;
};

TEST(PageRequests, AgainstTheFakeService) {
  FakeMathpix service;
  const Providers providers = service.providers();
  const service::WatchReceiver no_cancel;

  service.answer(R"({"text":"2x = 4","line_data":[{"id":1}],"confidence":0.9,"request_id":"own.id"})");
  // Exactly the largest image that is accepted; the call further down uses one byte more.
  const std::vector<std::uint8_t> jpeg(1'400'000, 0x41);
  const auto read = providers.recognize_page(jpeg, no_cancel);
  ASSERT_TRUE(read.has_value()) << read.error().code;
  EXPECT_EQ(read->text, "2x = 4");
  EXPECT_EQ(read->provider_request_id, "header-id-9");  // the own id holds a "."
  EXPECT_EQ(read->confidence, 0.9);
  const auto received = service.fake().received();
  // Fatal, because the checks below index the first request.
  ASSERT_EQ(received.size(), 1U);
  EXPECT_EQ(received[0].headers.find("app_id")->second, kAppId);
  EXPECT_EQ(received[0].headers.find("app_key")->second, kAppKey);
  const json::Value body = parsed(received[0].body);
  EXPECT_EQ(body["src"], "data:image/jpeg;base64," + lumaro::pages::base64_encode(jpeg));

  // One byte more is refused before anything is sent.
  const auto over = providers.recognize_page(std::vector<std::uint8_t>(1'400'001, 0x41), no_cancel);
  ASSERT_FALSE(over.has_value());
  EXPECT_EQ(over.error().code, "image_request_limit");
  EXPECT_EQ(over.error().message, "The prepared image exceeds the extraction limit.");
  EXPECT_EQ(service.fake().received().size(), 1U);

  // An answer of more than 1 MiB.
  service.answer(R"({"text":")" + std::string(1'048'576, 'x') + R"("})");
  // The text alone is 1 MiB, and the 11 bytes of JSON around it bring the answer to 1,048,587
  // bytes.
  const auto huge = providers.recognize_page({1, 2, 3}, no_cancel);
  ASSERT_FALSE(huge.has_value());
  EXPECT_EQ(huge.error().code, "response_limit");
  // Not JSON; the own id equal to the key.
  service.answer("<html>");
  EXPECT_EQ(providers.recognize_page({1}, no_cancel).error().code, "invalid_provider_response");
  service.answer(R"({"text":"a","request_id":")" + std::string(kAppKey) + R"("})");
  // The service also sent header-id-9, but a body id that equals the key suppresses that fallback
  // too.
  EXPECT_EQ(providers.recognize_page({1}, no_cancel)->provider_request_id, std::nullopt);

  // Without the key nothing is sent.
  Providers without = service.providers();
  without.mathpix_app_key.reset();
  // Compared with a count taken here, so adding requests above does not upset the check.
  const std::size_t sent = service.fake().received().size();
  EXPECT_EQ(without.recognize_page({1}, no_cancel).error().code, "image_recognition_unavailable");
  // The stroke list is empty, yet the missing key is what gets reported, with a code of its own
  // for hand rows.
  EXPECT_EQ(without.recognize_strokes({}, no_cancel).error().code, "hand_reader_unavailable");
  EXPECT_EQ(service.fake().received().size(), sent);
}

TEST(PageRequests, SlowAnswersTimeOutAndCancellationWins) {
  FakeMathpix service;
  Providers providers = service.providers();
  // Far shorter than the 1500ms pause of the answer, so the time limit is reached first.
  providers.page_timeout = 200ms;
  service.answer(R"({"text":"late"})", 1500ms);
  const auto timed_out = providers.recognize_page({1}, service::WatchReceiver());
  ASSERT_FALSE(timed_out.has_value());
  EXPECT_EQ(timed_out.error().code, "timeout");

  // Long enough that the limit cannot end the next call. The 1500ms pause is still set, which
  // leaves cancellation as the first thing to happen.
  providers.page_timeout = 45s;
  auto [sender, receiver] = service::watch();
  std::thread canceling([sender = sender] {
    std::this_thread::sleep_for(100ms);
    sender.send(true);
  });
  const auto start = std::chrono::steady_clock::now();
  const auto canceled = providers.recognize_page({1}, receiver);
  // Joined before the fatal check, which could otherwise return from the test with the thread
  // still joinable and end the program.
  canceling.join();
  ASSERT_FALSE(canceled.has_value());
  EXPECT_EQ(canceled.error().code, "canceled");
  EXPECT_EQ(canceled.error().message, "The request was interrupted.");
  // Less than the 1500ms pause: the call has to return on the signal, sent after about 100ms, and
  // not wait for the answer.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1400ms);
}

}  // namespace
}  // namespace lumaro::providers
