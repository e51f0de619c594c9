// The table of the program's texts: every language's text of a row takes
// the same arguments as the Japanese one (a %s where another language has
// a %d would print from the wrong argument), and the English prompts fit
// the blanks printed over them.
#include "base/texts.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The conversions of a printf format, without their flags and widths.
std::vector<char> conversions(const char* format) {
  std::vector<char> found;
  for (const char* p = format; *p; ++p) {
    if (*p != '%') continue;
    ++p;
    while (*p && std::strchr("-+ #0123456789.", *p)) ++p;
    if (*p && *p != '%') found.push_back(*p);
    if (!*p) break;
  }
  return found;
}

TEST(ProgramTexts, EveryLanguageTakesTheArgumentsOfTheJapanese) {
  for (int id = 0; id < textCount; ++id) {
    const char* japanese = programTextIn(TextId(id), LanguageJapanese);
    for (int16_t language = 0; language < languageCount; ++language) {
      const char* text = programTextIn(TextId(id), language);
      EXPECT_EQ(conversions(text), conversions(japanese)) << id << " " << text;
      EXPECT_GT(std::strlen(text), 0u) << id;
    }
  }
}

TEST(ProgramTexts, EnglishIsPlainAsciiThatFitsItsBlanks) {
  for (int id = 0; id < textCount; ++id) {
    for (const unsigned char c : std::string(programTextIn(TextId(id), LanguageEnglish))) {
      EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7F)) << id;
    }
  }
  auto length = [](TextId id) { return std::strlen(programTextIn(id, LanguageEnglish)); };
  // The play's prompts at row 13, column 30, each blanked by the same blank.
  EXPECT_EQ(length(TextStartPrompt), length(TextPromptBlank));
  EXPECT_EQ(length(TextStopPrompt), length(TextPromptBlank));
  // The erase and quit questions at column 33, blanked from column 31.
  for (TextId question : {TextEraseQuestion, TextQuitQuestion}) {
    EXPECT_LE(33 + length(question), 31 + length(TextQuestionBlank)) << question;
  }
}

TEST(ProgramTexts, ALanguageOutOfRangeReadsAsJapanese) {
  EXPECT_STREQ(programTextIn(TextNoNoteData, 7), programTextIn(TextNoNoteData, LanguageJapanese));
  EXPECT_STREQ(programTextIn(TextNoNoteData, -1), programTextIn(TextNoNoteData, LanguageJapanese));
  EXPECT_STREQ(programTextIn(TextNoNoteData, LanguageEnglish), "No notes to play");
}

}  // namespace
