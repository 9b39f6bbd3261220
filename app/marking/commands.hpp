// The whole command table of the application: the service's own arms, the
// marker's, and the page marking's ("mark_page", "write_page",
// "amend_page_marking", "read_hand", "choose_lines", and "mark_lines" of a
// practice), which stand above the marker. Every program that serves the
// page builds its service with this table.
#pragma once

#include <memory>
#include <string>

#include "app/service/arms.hpp"
#include "app/service/service.hpp"

namespace lumaro::service::marking {

std::shared_ptr<const arms::Table> commands();

// "mark_page": marks the finished reading of a photographed page and keeps the
// marking in the notebook, as one idempotent notebook command.
Task<Answer> mark_page(AppService& service, std::string name, json::Value args);

// "write_page": marks a page the learner wrote in the application (typed rows,
// handwriting read into text, drawings on a grid) as one exercise and keeps it
// as the notebook's written page, a new version each time.
Task<Answer> write_page(AppService& service, std::string name, json::Value args);

// "amend_page_marking": corrects one line of the latest marking of a
// photographed page, marks every exercise again and keeps a new marking.
Task<Answer> amend_page_marking(AppService& service, std::string name, json::Value args);

// "mark_lines" with the page's practice ("practice", as the page names it):
// the lines marked as the practice's page marks them; without one, the
// marker's own "mark_lines".
Task<Answer> mark_lines(AppService& service, std::string name, json::Value args);

// "choose_lines": the exercises and lines the choice finds in a reading the
// caller supplies; nothing is marked or kept.
Answer choose_lines(AppService& service, std::string_view name, json::Value& args);

}  // namespace lumaro::service::marking
