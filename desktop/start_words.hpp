// The words a start of the application says itself, in a small message of its
// own, when it opens no window of its own (another window already holds the
// data folder): in English and in the Portuguese of the page's texts. The
// language is the first of the user's preferred languages that is one of
// these two; English otherwise, as the page falls back to.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace lumaro::desktop {

enum class StartLanguage { English, Portuguese };

// The language of the start's words for the user's preferred language tags
// (preferred_languages), most preferred first.
StartLanguage start_language(const std::vector<std::string>& preferred);

// What the start says.
enum class StartSaying {
  // A window runs on the data folder but did not take the hand-off in time.
  WindowDidNotAnswer,
  // A window holds the data folder but there is no door to reach it by.
  WindowCouldNotBeReached,
  // The running window took the first copy of more than a hand-off holds;
  // `count` copies were left out.
  RestNotOpened,
};

struct StartWords {
  // The message's title, its main line, a line on what to do, and its one
  // button.
  std::string title;
  std::string said;
  std::string hint;
  std::string close;
  friend bool operator==(const StartWords&, const StartWords&) = default;
};

// The words of `saying` in `language`; `count` is the number of copies left
// out (RestNotOpened), which chooses the plural form.
StartWords start_words(StartSaying saying, StartLanguage language, std::size_t count = 0);

}  // namespace lumaro::desktop
