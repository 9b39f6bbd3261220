/*
 * Chooses the language and the sentences for the small message shown when a start opens no window
 * of its own. start_language reduces the user's tags to one of two languages, and start_words
 * copies the sentences for the given situation out of that language's constant table. Nothing here
 * keeps state or fails: unknown languages end in English.
 */
#include "desktop/start_words.hpp"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace lumaro::desktop {

namespace {

// The language of a tag ("pt-BR", "en_GB", "PT"), lower-cased.
std::string language_of(std::string_view tag) {
  std::string language(tag.substr(0, tag.find_first_of("-_.@")));
  for (char& c : language)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return language;
}

// One language's texts. A field left out of a table's initialiser would be a null pointer, and
// start_words builds strings from these, so a new field needs its text in both tables.
struct Table {
  const char* title;
  const char* did_not_answer;
  const char* did_not_answer_hint;
  const char* not_reached;
  const char* not_reached_hint;
  // The first copy was opened; one other, or `count` others, were not.
  const char* rest_one;
  // The plural sentence is split around the number, so the spaces next to the number belong to
  // these two texts.
  const char* rest_other_before;  // ... count ...
  const char* rest_other_after;
  const char* rest_hint;
  const char* close;
};

constexpr Table kEnglish{
    .title = "Lumaro",
    .did_not_answer = "Lumaro is already open, but its window did not answer.",
    .did_not_answer_hint = "Wait a moment and open it again, or close the Lumaro that is open.",
    .not_reached = "Lumaro is already open, but it could not be reached.",
    .not_reached_hint = "Close the Lumaro that is open and open it again.",
    .rest_one = "Lumaro opened the first copy; the other one was not opened.",
    .rest_other_before = "Lumaro opened the first copy; the other ",
    .rest_other_after = " were not opened.",
    .rest_hint = "Open the next copy once this one is restored.",
    .close = "Close",
};

constexpr Table kPortuguese{
    .title = "Lumaro",
    .did_not_answer = "A Lumaro já está aberta, mas a janela dela não respondeu.",
    .did_not_answer_hint = "Espera um pouco e abre-a outra vez, ou fecha a Lumaro que está aberta.",
    .not_reached = "A Lumaro já está aberta, mas não foi possível chegar até ela.",
    .not_reached_hint = "Fecha a Lumaro que está aberta e abre-a outra vez.",
    .rest_one = "A Lumaro abriu a primeira cópia; a outra não foi aberta.",
    .rest_other_before = "A Lumaro abriu a primeira cópia; as outras ",
    .rest_other_after = " não foram abertas.",
    .rest_hint = "Abre a cópia seguinte depois de repores esta.",
    .close = "Fechar",
};

}  // namespace

// The first supported tag decides, not the best match over the list: "fr-FR", "pt-BR", "en" gives
// Portuguese, and an empty list gives English.
StartLanguage start_language(const std::vector<std::string>& preferred) {
  for (const std::string& tag : preferred) {
    const std::string language = language_of(tag);
    if (language == "en") return StartLanguage::English;
    if (language == "pt") return StartLanguage::Portuguese;
  }
  return StartLanguage::English;
}

// Copies the texts into strings, so the caller may change or keep the result freely. `count`
// matters for RestNotOpened alone.
StartWords start_words(StartSaying saying, StartLanguage language, std::size_t count) {
  const Table& table = language == StartLanguage::English ? kEnglish : kPortuguese;
  StartWords words{table.title, "", "", table.close};
  // Without a default case, compilers can warn when a new StartSaying value is not handled here;
  // until it is, its main line and hint would stay empty.
  switch (saying) {
    case StartSaying::WindowDidNotAnswer:
      words.said = table.did_not_answer;
      words.hint = table.did_not_answer_hint;
      break;
    case StartSaying::WindowCouldNotBeReached:
      words.said = table.not_reached;
      words.hint = table.not_reached_hint;
      break;
    case StartSaying::RestNotOpened:
      // Both languages: the singular for one, the plural otherwise.
      words.said = count == 1 ? std::string(table.rest_one)
                              : table.rest_other_before + std::to_string(count) + table.rest_other_after;
      words.hint = table.rest_hint;
      break;
  }
  return words;
}

}  // namespace lumaro::desktop
