// The program's texts in every language it speaks: one table, a row per
// text and a column per language, so that another language is one more
// column. Japanese is the program's own face, its texts the Shift-JIS
// bytes it has always printed; the others stand in the same places.
//
// Texts that read alike in every language (the title, the name field, the
// page number, "MAKE STEP", "filename : ", the version banner) are no
// rows: they stay where they are printed.
#pragma once

#include <cstdint>

#include "base/options.hpp"  // Language

enum TextId : int16_t {
  // the header strip
  TextChannelVoice,  // "CH=%2d   音色%3d": channel + 1, voice + 1, at row 1, column 11
  TextEraseQuit,     // from row 1, column 49: the words of the erase and quit commands
  // the file commands
  TextLoadWord,  // beside the file list
  TextSaveWord,
  TextLoadQuestion,  // "%12s" (English "%s"): the file name
  TextSaveQuestion,
  TextEraseQuestion,  // at row 13, column 33
  TextQuitQuestion,
  TextQuestionBlank,  // from row 13, column 31: blanks the erase and quit questions
  TextCannotOpen,
  TextDamaged,
  TextTooLong,
  TextBadName,
  TextCannotSave,
  TextSaved,          // "%s": the file name; Ctrl+S, at row 13, column 27
  TextMemoryShortOf,  // "%s": the buffer; Return acknowledges it
  // start-up and shutdown
  TextNoMouseDriver,
  TextMemoryShortAtStart,  // "%s": the buffer, on the system's screen
  TextSheetMissing,
  TextSheetDamaged,
  TextVoicesDamaged,
  // the Play command
  TextNoNoteData,
  TextMemoryShort,
  TextNoDevices,  // at row 12, column 17
  TextCannotRun,  // at row 13, column 27
  TextNoMpu401,
  TextNoRs232c,
  TextNoFm,
  TextNoVoiceFile,
  TextStartPrompt,  // at row 13, column 30, each prompt as wide as the blank
  TextStopPrompt,
  TextPromptBlank,
  textCount
};

struct ProgramText {
  TextId id;  // the row's own id, checked against its place
  const char* byLanguage[languageCount];
};

// A text in the run's language (programOptions.language; a language out
// of range reads as Japanese).
const char* programText(TextId id);
// A text in a given language, for the tests.
const char* programTextIn(TextId id, int16_t language);
