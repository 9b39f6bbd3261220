// "book_work": the exercise book of worked linear equations.
//
// One JSON object names an operation under "op" and carries its arguments;
// each operation calls one operation of book mode (the worked-equation
// checker) and answers one JSON object. Book mode's refusals are answers
// ({"refused": "unread"} and the like), not failures. Five operations ("next",
// "full", "attempt", "vary", "like") do not trust book mode alone: the lines
// it produced are first marked by the working-step marker as one exercise, and
// the answer is given only when the marker agrees; otherwise it says
// "unchecked" (for "next", null). The marker's own failures fail the command.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/model/error.hpp"
#include "app/service/service.hpp"
#include "core/json/json.hpp"
#include "core/working/records.hpp"

namespace lumaro::service::book {

// The command's entry.
Task<Answer> book_work(AppService& service, std::string name, json::Value args);

// The marker's verdict of each line ("ok", "wrong", "given", "unjudged"), the
// lines marked as one exercise, each joined to the one before.
Task<app::Result<std::vector<std::string>>> verdicts(std::shared_ptr<AppService> service,
                                                     std::vector<std::string> lines);

// The marker confirms a worked equation: every line after the first is "ok"
// (a working of fewer than two lines is confirmed as it is).
Task<app::Result<bool>> worked_checked(std::shared_ptr<AppService> service, working::book::Worked worked);

// The text under `key`: "invalid_request" "Supply the line." otherwise.
app::Result<std::string> text_of(const json::Value& args, std::string_view key);
// The texts under `key`: "Supply the lines of the working." when absent or not
// a list, "Each line is a text." when an element is not a text.
app::Result<std::vector<std::string>> texts_of(const json::Value& args, std::string_view key);
// The answer {"refused": reason}.
json::Value refused(std::string_view reason);

}  // namespace lumaro::service::book
