// The words a start says itself when another window holds the data folder:
// in the learner's language, English or the page's Portuguese, with the
// plural the count asks for, and nothing of the program's inner names.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "desktop/start_words.hpp"

namespace lumaro::desktop {
namespace {

// The list is walked in order and languages without words here are passed over: French then
// Portuguese gives Portuguese. English is the answer when nothing matches, as for German alone or
// an empty list. Neither case nor region matters, so "PT" is enough.
TEST(StartWords, TheLanguageIsTheFirstPreferredOfEnglishAndPortuguese) {
  struct Case {
    std::vector<std::string> preferred;
    StartLanguage language;
  };
  const std::vector<Case> cases = {
      {{"pt-PT"}, StartLanguage::Portuguese},
      {{"pt-BR", "en-US"}, StartLanguage::Portuguese},
      {{"PT"}, StartLanguage::Portuguese},
      {{"en-GB", "pt-PT"}, StartLanguage::English},
      {{"fr-FR", "pt-PT"}, StartLanguage::Portuguese},
      {{"de-DE"}, StartLanguage::English},
      {{}, StartLanguage::English},
  };
  for (const Case& c : cases) {
    // front() on an empty vector is undefined, so the empty list needs a name of its own.
    SCOPED_TRACE(c.preferred.empty() ? std::string("none") : c.preferred.front());
    EXPECT_EQ(start_language(c.preferred), c.language);
  }
}

TEST(StartWords, EachSayingHasItsWordsInBothLanguages) {
  struct Case {
    StartSaying saying;
    // The number of copies left unopened. It chooses the wording of RestNotOpened, where 1 gives
    // "the other one was" and 64 gives "the other 64 were"; the other sayings are asked with 0 and
    // show no number.
    std::size_t count;
    StartLanguage language;
    const char* said;
  };
  const std::vector<Case> cases = {
      {StartSaying::WindowDidNotAnswer, 0, StartLanguage::English, "Lumaro is already open, but its window did not answer."},
      {StartSaying::WindowDidNotAnswer, 0, StartLanguage::Portuguese, "A Lumaro já está aberta, mas a janela dela não respondeu."},
      {StartSaying::WindowCouldNotBeReached, 0, StartLanguage::English, "Lumaro is already open, but it could not be reached."},
      {StartSaying::WindowCouldNotBeReached, 0, StartLanguage::Portuguese, "A Lumaro já está aberta, mas não foi possível chegar até ela."},
      {StartSaying::RestNotOpened, 1, StartLanguage::English, "Lumaro opened the first copy; the other one was not opened."},
      {StartSaying::RestNotOpened, 64, StartLanguage::English, "Lumaro opened the first copy; the other 64 were not opened."},
      {StartSaying::RestNotOpened, 1, StartLanguage::Portuguese, "A Lumaro abriu a primeira cópia; a outra não foi aberta."},
      {StartSaying::RestNotOpened, 64, StartLanguage::Portuguese, "A Lumaro abriu a primeira cópia; as outras 64 não foram abertas."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.said);
    const StartWords words = start_words(c.saying, c.language, c.count);
    EXPECT_EQ(words.said, c.said);
    EXPECT_EQ(words.title, "Lumaro");
    EXPECT_EQ(words.close, c.language == StartLanguage::English ? "Close" : "Fechar");
    // The hint's wording is left free: it must exist and, like the saying, pass the search below
    // for inner names. Title and button need no search, since they are compared whole.
    EXPECT_FALSE(words.hint.empty());
    for (const std::string* text : {&words.said, &words.hint})
      for (const char* inner : {"_", "socket", "lock", "hand-off", "Unanswered", "Unreachable"})
        EXPECT_EQ(text->find(inner), std::string::npos) << *text;
  }
}

}  // namespace
}  // namespace lumaro::desktop
