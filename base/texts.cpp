/*
 * Holds the program's texts in one constant table and looks them up by id and language. The lookup
 * uses the id directly as the row index, so the table must follow the order of TextId; a
 * compile-time check enforces this. programText supplies the language from programOptions, while
 * programTextIn takes it from the caller.
 */
#include "base/texts.hpp"

#include "base/options.hpp"

namespace {

// Japanese, then English. An English prompt or question is as wide as the
// blank printed over it afterwards (TextQuestionBlank, TextPromptBlank).
constexpr ProgramText ProgramTexts[] = {
    {TextChannelVoice, {"CH=%2d   音色%3d", "CH=%2d   Voice%3d"}},
    // 消 and 終 over the commands' regions x 552..567 and 584..599; the
    // English words centred on them.
    {TextEraseQuit, {"                     消  終", "                    New Quit"}},
    {TextLoadWord, {"読込", "Load"}},
    {TextSaveWord, {"保存", "Save"}},
    {TextLoadQuestion, {"読込 %12s (右/中止)", "Load %s?  left: yes / right: cancel"}},
    {TextSaveQuestion, {"保存 %12s (右/中止)", "Save %s?  left: yes / right: cancel"}},
    {TextEraseQuestion, {"消去 (右/中止)", "New song?  left: yes / right: cancel"}},
    {TextQuitQuestion, {"終了 (右/中止)", "Quit?  left: yes / right: cancel"}},
    {TextQuestionBlank, {"                       ", "                                      "}},
    {TextCannotOpen, {"ﾌｧｲﾙを開けません", "Cannot open the file"}},
    {TextDamaged, {"ﾌｧｲﾙが壊れています", "The file is damaged"}},
    {TextTooLong, {"ﾌｧｲﾙが長すぎます", "The file is too long"}},
    {TextBadName, {"ﾌｧｲﾙ名が正しくありません", "Not a valid file name"}},
    {TextCannotSave, {"ﾌｧｲﾙを保存できません", "Cannot save the file"}},
    {TextSaved, {"%sを保存しました", "Saved %s"}},
    {TextMemoryShortOf, {"ﾒﾓﾘ不足(%s) [ﾘﾀｰﾝ] ", "Out of memory (%s) [Return] "}},
    {TextNoMouseDriver,
     {"ﾏｳｽﾄﾞﾗｲﾊﾞが組み込まれていません(MOUSE.SYS or MOUSE.COM)\n",
      "No mouse driver installed (MOUSE.SYS or MOUSE.COM)\n"}},
    {TextMemoryShortAtStart, {"ﾒﾓﾘ不足(%s)\n", "Out of memory (%s)\n"}},
    {TextSheetMissing, {"TAVRI.GDTがありません", "TAVRI.GDT is missing"}},
    {TextSheetDamaged, {"TAVRI.GDTが壊れています", "TAVRI.GDT is damaged"}},
    {TextVoicesDamaged, {"FM.TDTが壊れています", "FM.TDT is damaged"}},
    {TextNoNoteData, {"音符ﾃﾞｰﾀがありません", "No notes to play"}},
    {TextMemoryShort, {"ﾒﾓﾘ不足 [ﾘﾀｰﾝ] ", "Out of memory [Return] "}},
    {TextNoDevices,
     {"MIDIｲﾝﾀｰﾌｪｲｽ無(MPU401,RS232C) FM音源無(YM2203)\n",
      "No MIDI interface (MPU401, RS232C), no FM sound (YM2203)\n"}},
    {TextCannotRun, {"プログラムを実行できません", "Cannot play without a sound device"}},
    {TextNoMpu401, {"MPU401ｲﾝﾀｰﾌｪｲｽ無", "No MPU401 interface"}},
    {TextNoRs232c, {"RS232Cｲﾝﾀｰﾌｪｲｽ無", "No RS232C interface"}},
    {TextNoFm, {"    FM音源無    ", "No FM sound (YM2203)"}},
    {TextNoVoiceFile, {"FM音色ﾌｧｲﾙが見つかりません", "FM voice file not found"}},
    {TextStartPrompt, {"    左ﾎﾞﾀﾝ/開始    ", "  click or Space to start  "}},
    {TextStopPrompt, {"    左ﾎﾞﾀﾝ/停止    ", "  click or any key to stop "}},
    {TextPromptBlank, {"                  ", "                           "}},
};

// Walks the rows with a counter that each id must equal. If the row of TextLoadWord (2) were left
// out, TextSaveWord (3) would meet counter 2 and fail.
constexpr bool rowsInOrder() {
  int i = 0;
  for (const ProgramText& t : ProgramTexts) {
    if (t.id != i++) return false;
    for (const char* text : t.byLanguage) {
      // A row with fewer texts than languages still compiles, its remaining pointers null; this
      // catches it.
      if (!text) return false;
    }
  }
  // Catches rows missing at the end of the table, which the loop alone would let pass.
  return i == textCount;
}
static_assert(rowsInOrder(), "a row for every text, in the order of TextId, in every language");

}  // namespace

// Never returns null, so the result can go straight to a print call. The texts are string
// literals: they last for the whole run and must not be released or changed.
const char* programTextIn(TextId id, int16_t language) {
  // An id outside the table gives an empty text; textCount itself is already outside.
  if (id < 0 || id >= textCount) return "";
  // With two languages, 7 or -1 becomes column 0 instead of indexing outside the row.
  if (language < 0 || language >= languageCount) language = LanguageJapanese;
  return ProgramTexts[id].byLanguage[language];
}

// The language is read at every call, so a change applies from the next lookup; pointers fetched
// earlier keep their old language.
const char* programText(TextId id) { return programTextIn(id, programOptions.language); }
