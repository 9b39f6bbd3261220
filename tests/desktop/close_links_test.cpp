// The close and exit protocol, external links and the page's permissions.
#include <gtest/gtest.h>

#include "desktop/close.hpp"
#include "desktop/copies.hpp"
#include "desktop/permissions.hpp"
#include "desktop/url.hpp"
#include "tests/desktop/shell_fixture.hpp"

namespace lumaro::desktop {
namespace {

using testing::args;
using testing::ShellFixture;

// Counts the close requests among the events the fake shell has recorded. It also expects a null
// payload on each recorded event, whatever its name, so an event that carries data fails the
// calling test here. Counting does not clear the record, so the numbers within one test are
// running totals.
std::size_t close_events(testing::FakeShell& shell) {
  std::size_t count = 0;
  for (const auto& [name, payload] : shell.events()) {
    EXPECT_TRUE(payload.is_null());
    if (name == "lumaro-close-requested") ++count;
  }
  return count;
}

// The runtime is registered with an error in place of a service, so there is nothing a page could
// still have to save. The first close request must therefore proceed and set close_allowed itself,
// without sending the page an event.
TEST(CloseProtocol, StoreNotReadyClosesAtOnce) {
  ShellFixture f;
  f.register_runtime(std::unexpected(model::AppError("storage_unavailable", "No folder.")));
  EXPECT_EQ(window_close_requested(f.state), CloseDecision::Proceed);
  EXPECT_TRUE(f.state.close_allowed);
  // The second argument tells whether a window is still left; false stands for an exit after the
  // last one has gone.
  EXPECT_EQ(exit_requested(f.state, false), CloseDecision::Proceed);
  EXPECT_EQ(close_events(f.shell), 0u);
  // finish_close while blocked exits at once.
  EXPECT_TRUE(f.call("finish_close").ok);
  // Exactly one entry shows that the two Proceed decisions above did not ask the shell for an exit
  // themselves; only finish_close did, with code 0.
  EXPECT_EQ(f.shell.exits(), std::vector<int>{0});
}

// Walks through the whole handshake: a held request sends the page an event, the page answers with
// finish_close, and only a successful answer opens the way for later requests.
TEST(CloseProtocol, ReadyStoreHoldsTheCloseUntilThePageFinishes) {
  ShellFixture f;
  f.register_ready();
  EXPECT_EQ(window_close_requested(f.state), CloseDecision::HoldBack);
  EXPECT_EQ(window_close_requested(f.state), CloseDecision::HoldBack);  // a second click while saving
  // Requests are not merged while one is pending. Two window closes give 2 events, and the exit
  // request below brings the total to 3.
  EXPECT_EQ(close_events(f.shell), 2u);
  EXPECT_EQ(exit_requested(f.state, true), CloseDecision::HoldBack);
  EXPECT_EQ(close_events(f.shell), 3u);

  // A received result not yet saved holds the close back.
  (*f.service()->held_page_results().lock())->emplace("request-1", json::Value::object());
  // The lock taken to insert the entry is a temporary that ends with its statement, so it is not
  // held while finish_close looks at the same results.
  const Reply pending = f.call("finish_close");
  EXPECT_FALSE(pending.ok);
  EXPECT_EQ(pending.value, json::Value::parse(R"({"code":"provider_save_pending",)"
                                              R"("message":"Retry saving the received provider result before closing."})"));
  // A refusal must change nothing: no exit is asked for and close_allowed stays false, so the page
  // can save the result and call finish_close again.
  EXPECT_TRUE(f.shell.exits().empty());
  EXPECT_FALSE(f.state.close_allowed);
  (*f.service()->held_page_results().lock())->clear();
  (*f.service()->held_guide_results().lock())->emplace("guide-1", json::Value::object());
  // Page results are empty again here, so the guide result alone causes the refusal. Both
  // collections have to be empty before closing succeeds.
  EXPECT_FALSE(f.call("finish_close").ok);
  (*f.service()->held_guide_results().lock())->clear();

  const Reply done = f.call("finish_close");
  EXPECT_TRUE(done.ok);
  EXPECT_TRUE(done.value.is_null());
  EXPECT_EQ(f.shell.exits(), std::vector<int>{0});
  // The exit that finish_close asks for comes back as an exit request. If it were still held back,
  // the program could never end.
  EXPECT_EQ(exit_requested(f.state, true), CloseDecision::Proceed);
  EXPECT_EQ(window_close_requested(f.state), CloseDecision::Proceed);
}

// A termination signal right after the store became ready reached a page whose
// notebook interface did not listen yet: the request was lost and the program
// kept running. Unheard, the request now ends the program through the exit.
TEST(CloseProtocol, ARequestNoPageHearsEndsTheProgram) {
  // Runs the same check for both entry points, a window close and an exit request, each with a
  // fresh fixture because the first request already changes close_allowed.
  for (const bool window : {true, false}) {
    ShellFixture f;
    f.register_ready();
    f.shell.set_listening(false);
    const CloseDecision first = window ? window_close_requested(f.state) : exit_requested(f.state, true);
    // The unheard request is itself still held back. The program ends through the separate shell
    // exit recorded below, which is why close_allowed must already be true when that exit arrives.
    EXPECT_EQ(first, CloseDecision::HoldBack) << window;
    EXPECT_TRUE(f.state.close_allowed);
    EXPECT_EQ(f.shell.exits(), std::vector<int>{0});
    // The exit the request asked for then proceeds.
    EXPECT_EQ(exit_requested(f.state, true), CloseDecision::Proceed);
  }
  // A page that listens keeps the protocol.
  ShellFixture f;
  // The fixture's page listens unless told otherwise, so the same exit request now waits for
  // finish_close and leaves both close_allowed and the exits untouched.
  f.register_ready();
  EXPECT_EQ(exit_requested(f.state, true), CloseDecision::HoldBack);
  EXPECT_FALSE(f.state.close_allowed);
  EXPECT_TRUE(f.shell.exits().empty());
}

// Running requests are signalled when the exit is let through, not when the page reports that it
// has finished.
TEST(CloseProtocol, ShutdownMarksRunningRequestsOnTheAllowedExit) {
  ShellFixture f;
  f.register_ready();
  auto service = f.service();
  // The sender moves into the active request while the test keeps the receiver, which lets it see
  // when the request is marked.
  auto [sender, receiver] = service::watch();
  (*service->active())->emplace("request-1", service::ActiveRequest{std::move(sender), {}});
  EXPECT_TRUE(f.call("finish_close").ok);
  // The fake shell only records the exit, so nothing has come back through exit_requested yet and
  // the value is still false. The explicit call below plays that part and turns it to true.
  EXPECT_FALSE(receiver.get());
  EXPECT_EQ(exit_requested(f.state, true), CloseDecision::Proceed);
  EXPECT_TRUE(receiver.get());
}

// Without a window no page is left to answer with finish_close, so an exit held back here would
// wait forever.
TEST(CloseProtocol, AnExitWithNoWindowLeftIsNeverHeldBack) {
  for (const bool production : {true, false}) {
    ShellFixture f;
    f.state.production = production;
    f.register_ready();
    if (production) {
      // With production set, a window close proceeds even though the store is ready, and sends no
      // event. The same call without that setting is held back in the ready store test above.
      EXPECT_EQ(window_close_requested(f.state), CloseDecision::Proceed);
    }
    // In the pass with production false no earlier call has allowed the close, so the false
    // argument alone must let this exit through.
    EXPECT_EQ(exit_requested(f.state, false), CloseDecision::Proceed) << production;
    EXPECT_EQ(close_events(f.shell), 0u);
  }
}

// A ready service is registered first and its lock poisoned afterwards. Both kinds of request and
// finish_close must then treat the unreadable state as no reason to wait.
TEST(CloseProtocol, UnusableRuntimeNeverBlocksClosing) {
  ShellFixture f;
  f.register_ready();
  f.state.runtime->lock()->poison();
  EXPECT_EQ(window_close_requested(f.state), CloseDecision::Proceed);
  EXPECT_EQ(exit_requested(f.state, true), CloseDecision::Proceed);
  EXPECT_TRUE(f.call("finish_close").ok);
}

// ---- external links -------------------------------------------------------------------

TEST(ExternalLinks, EveryCaseOfTheTable) {
  // One row of the table. An empty code means success, and message then holds the address expected
  // at the desktop instead of an error text.
  struct Case {
    json::Value url;
    std::string_view code;     // empty: opened
    std::string_view message;  // or the URL handed to the desktop
  };
  const std::string_view web = "Only ordinary HTTP and HTTPS links can open here.";
  const std::string_view mail = "Only a mail to one plain address can open here.";
  const Case cases[] = {
      {"https://example.com/a?b=1#c", "", "https://example.com/a?b=1#c"},
      {"HTTP://EXAMPLE.COM", "", "http://example.com/"},
      {"https://Example.com:443/x", "", "https://example.com/x"},
      {"http://example.com:8080/a b", "", "http://example.com:8080/a%20b"},
      {"http://example.com/a/../b/./c", "", "http://example.com/b/c"},
      {"http://0x7f.1/", "", "http://127.0.0.1/"},
      {"http://[::1]:80/", "", "http://[::1]/"},
      {"https://bücher.example/", "", "https://xn--bcher-kva.example/"},
      {"mailto:ana@example.com", "", "mailto:ana@example.com"},
      {"mailto:a.b+c_d-e@example.com", "", "mailto:a.b+c_d-e@example.com"},
      {"https://user@example.com/", "invalid_url", web},
      {"https://:secret@example.com/", "invalid_url", web},
      {"https://", "invalid_url", "This link is not a valid URL."},
      {"http://exa mple.com/", "invalid_url", "This link is not a valid URL."},
      {"http://example.com:99999/", "invalid_url", "This link is not a valid URL."},
      {"file:///etc/passwd", "invalid_url", web},
      {"javascript:alert(1)", "invalid_url", web},
      {"ftp://example.com/file", "invalid_url", web},
      {"lumaro://app/index.html", "invalid_url", web},
      {"mailto:ana@example.com?subject=hi", "invalid_url", mail},
      {"mailto:ana@example.com#top", "invalid_url", mail},
      {"mailto:ana@example.com,rui@example.com", "invalid_url", mail},
      {"mailto:ana@b@example.com", "invalid_url", mail},
      {"mailto:ana%40example.com", "invalid_url", mail},
      {"mailto:an%61@example.com", "invalid_url", mail},
      {"mailto:exampledotcom", "invalid_url", mail},
      {"example.com", "invalid_url", "This link is not a valid URL."},
      {"", "invalid_url", "This link is not a valid URL."},
      {42, "invalid_url", "Choose an HTTP or HTTPS link."},
      {json::Value::object(), "invalid_url", "Choose an HTTP or HTTPS link."},
  };
  for (const Case& c : cases) {
    // A fresh fixture for each row keeps the recorded links to that row alone, so the checks for
    // one link or none are exact.
    ShellFixture f;
    json::Value inner = json::Value::object();
    inner["url"] = c.url;
    const Reply reply = f.call("open_external_link", args(inner));
    if (c.code.empty()) {
      EXPECT_TRUE(reply.ok) << c.url.dump() << " " << reply.value.dump();
      EXPECT_EQ(f.shell.links(), std::vector<std::string>{std::string(c.message)}) << c.url.dump();
    } else {
      EXPECT_FALSE(reply.ok) << c.url.dump();
      EXPECT_EQ(reply.value["code"], c.code) << c.url.dump();
      EXPECT_EQ(reply.value["message"], c.message) << c.url.dump();
      EXPECT_TRUE(f.shell.links().empty()) << c.url.dump();
    }
  }
  // A missing url field gets the same answer as one that is not a string.
  ShellFixture f;
  EXPECT_EQ(f.call("open_external_link", args(json::Value::object())).value["message"], "Choose an HTTP or HTTPS link.");
}

TEST(ExternalLinks, TheOpenersFailureIsWordedByKind) {
  ShellFixture f;
  // Both links pass the URL checks, so the failure comes from the opener. The code is the same for
  // both, and the scheme of the link picks the message.
  f.shell.set_opener_works(false);
  EXPECT_EQ(f.call("open_external_link", args(json::Value::parse(R"({"url":"https://example.com"})"))).value,
            json::Value::parse(R"({"code":"open_failed","message":"The browser could not open this link."})"));
  EXPECT_EQ(f.call("open_external_link", args(json::Value::parse(R"({"url":"mailto:a@b.c"})"))).value,
            json::Value::parse(R"({"code":"open_failed","message":"The mail application could not open."})"));
}

// ---- permissions ------------------------------------------------------------------------

TEST(PagePermissions, MicrophoneAndCameraForTheOwnOriginOnly) {
  // The flag own is the expected answer of own_page and also of each microphone and camera request
  // from that address.
  struct Case {
    std::string_view address;
    bool own;
  };
  const Case cases[] = {
      {"lumaro://app/index.html", true},
      {"lumaro://app/", true},
      {"LUMARO://app/notebooks", true},    // the scheme is read in lower case
      {"lumaro://APP/", false},            // the host of this scheme is not
      {"lumaro://app:8080/", false},       // same host, another port
      {"http://app/", false},              // same host, another scheme
      {"https://app/index.html", false},
      {"lumaro://app.example.com/", false},
      {"lumaro://other/", false},
      {"lumaro://user@app/", false},
      {"file:///index.html", false},
      {"about:blank", false},
      {"not a url", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(own_page(c.address, false), c.own) << c.address;
    for (auto kind : {PermissionKind::Microphone, PermissionKind::Camera, PermissionKind::MicrophoneAndCamera})
      EXPECT_EQ(allow_permission(kind, c.address), c.own) << c.address;
    // Any other kind of permission is refused even to the program's own page.
    EXPECT_FALSE(allow_permission(PermissionKind::Other, c.address)) << c.address;
  }
  // A request that comes without an address cannot be matched to the own origin and is refused.
  EXPECT_FALSE(allow_permission(PermissionKind::Camera, std::nullopt));
}

TEST(PagePermissions, DevelopmentBuildsAlsoOwnTheDevelopmentServerExactly) {
  // The expected values are for a development build, where scheme, host and port must all match
  // and user information rules an address out. Path and query do not matter.
  const std::pair<std::string_view, bool> cases[] = {
      {"http://127.0.0.1:4317/", true},
      {"http://127.0.0.1:4317/index.html?x=1", true},
      {"lumaro://app/index.html", true},
      {"http://127.0.0.1:4318/", false},   // another port
      {"http://127.0.0.1/", false},        // the scheme's default port
      {"https://127.0.0.1:4317/", false},  // another scheme
      {"ws://127.0.0.1:4317/", false},
      {"http://localhost:4317/", false},   // another host name for the same machine
      {"http://user@127.0.0.1:4317/", false},
  };
  for (const auto& [address, own] : cases) {
    EXPECT_EQ(own_page(address, true), own) << address;
    // Outside development only the lumaro row is still owned. The prefix test works because that
    // row is the program's own page; a foreign lumaro address added to this table would need its
    // own expected value.
    EXPECT_EQ(own_page(address, false), address.starts_with("lumaro:")) << address;
  }
  // The start page and the origin must change together with the development flag, since own_page
  // accepts the development server only when that flag is set. The origin has no trailing slash.
  EXPECT_EQ(config::start_page(true), "http://127.0.0.1:4317/");
  EXPECT_EQ(config::start_page(false), "lumaro://app/index.html");
  EXPECT_EQ(config::page_origin(true), "http://127.0.0.1:4317");
  EXPECT_EQ(config::page_origin(false), "lumaro://app");
}

TEST(PagePermissions, BuiltInOperationsFollowTheGrant) {
  ShellFixture f;
  // The exact count makes any added or removed grant show up here, so a deliberate change to the
  // list must update this number.
  EXPECT_EQ(granted_operations().size(), 92u);
  EXPECT_EQ(f.call("app|version").value, "0.1.7");
  EXPECT_EQ(f.call("app|name").value, "Lumaro");
  EXPECT_EQ(f.call("app|identifier").value, std::string(config::kIdentifier));
  for (const char* refused : {"window|close", "window|set_size", "window|set_title", "app|exit", "opener|open_url",
                              "dialog|save", "updater|check", "photos|pick"}) {
    const Reply reply = f.call(refused);
    EXPECT_FALSE(reply.ok) << refused;
    // An operation outside the grant is answered with a plain string, not with the object of code
    // and message that the program's own commands return.
    EXPECT_EQ(reply.value, "Command " + std::string(refused) + " not allowed by ACL");
  }
  // The operation is the same in all three calls: a different window name or a false last argument
  // is each enough to refuse it.
  EXPECT_TRUE(granted("window|inner_size", "main", true));
  EXPECT_FALSE(granted("window|inner_size", "other", true));
  EXPECT_FALSE(granted("window|inner_size", "main", false));
}

}  // namespace
}  // namespace lumaro::desktop

namespace lumaro::desktop {
namespace {

// Covers both ends of opening a copy: turning command line arguments into file locations, and
// handing queued copies to the page one call at a time.
TEST(OpenedCopies, CommandLineArgumentsAndTheQueue) {
  // The program's own path is skipped; only absolute paths become locations.
  const std::vector<std::string> arguments = {"/usr/bin/lumaro", "relative/a.lumaro", "/home/ana/b.lumaro",
                                              "/home/ana/notes.txt", "/home/ana/c d.lumaro"};
  // The text file is kept, so this step filters by absolute path and not by file type. The space
  // in the last name is encoded as %20 in its location.
  EXPECT_EQ(opened_copy_locations(arguments),
            (std::vector<std::string>{"file:///home/ana/b.lumaro", "file:///home/ana/notes.txt",
                                      "file:///home/ana/c%20d.lumaro"}));
  testing::ShellFixture f;
  // Queued copies are handed out oldest first, then null.
  (*f.state.opened_copies.lock())->push_back(json::Value::parse(R"({"id":"1","name":"b.lumaro"})"));
  (*f.state.opened_copies.lock())->push_back(json::Value::parse(R"({"id":"2","name":"c.lumaro"})"));
  // Each call takes the front entry off the queue, so the same command gives 1, then 2, and then
  // null once nothing is left.
  EXPECT_EQ(f.call("copy_opened").value["id"], "1");
  EXPECT_EQ(f.call("copy_opened").value["id"], "2");
  EXPECT_TRUE(f.call("copy_opened").value.is_null());
  // A file that is not a copy is ignored without a trace.
  copy_opened_by_system(f.state, "file:///home/ana/notes.LUMARO");
  // The record covers the whole test, so this also shows that filling the queue directly and
  // emptying it through copy_opened sent no events.
  EXPECT_TRUE(f.shell.events().empty());
}

}  // namespace
}  // namespace lumaro::desktop
