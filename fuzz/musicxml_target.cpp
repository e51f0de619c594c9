/*
 * Reads the input as a MusicXML score, imports it and hands the song to checkImportedSong, which
 * the MIDI file target uses too; a refusal at either stage ends the run and must bring a reason.
 */
#include <string>
#include <vector>

#include "fuzz/fuzz_machine.hpp"
#include "fuzz/targets.hpp"
#include "tools/import/musicxml_import.hpp"
#include "tools/import/musicxml_reader.hpp"

namespace fuzzing {

void musicXmlImportTarget(const uint8_t* data, size_t size) {
  songtools::XmlScore score;
  std::string error;
  if (!songtools::readMusicXml(std::vector<uint8_t>(data, data + size), score, error)) {
    check(!error.empty(), "a refused score is refused with a reason");
    return;
  }
  // Three bars need four entries, the last one closing the third measure.
  check(score.measureStarts.size() == score.bars.size() + 1, "every measure has its closing line");
  songtools::ImportedSong song;
  if (!songtools::importMusicXml(score, {}, song, error)) {
    check(!error.empty(), "a refused import is refused with a reason");
    return;
  }
  checkImportedSong(song);
}

}  // namespace fuzzing
