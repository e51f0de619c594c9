// The fuzz targets: each takes one input of bytes from outside and runs a
// reader of the editor or its hosts over it, checking the rules its
// result must keep. A broken rule or a fault stops the run as a crash.
#pragma once

#include <cstddef>
#include <cstdint>

namespace songtools {
struct ImportedSong;
}

namespace fuzzing {

using Target = void (*)(const uint8_t* data, size_t size);

// A song file: read, written and read back, some of its steps drawn,
// compiled for playing from its start and from a later step, and mapped
// onto the FM channels.
void songFileTarget(const uint8_t* data, size_t size);
// A voice file: the first two bytes are the voice number asked for (low
// byte first), the rest is FM.TDT; the voice is loaded into the YM2203.
void voiceFileTarget(const uint8_t* data, size_t size);
// A glyph sheet: the editor started over it, and every symbol drawn.
void glyphSheetTarget(const uint8_t* data, size_t size);
// A headless input script.
void scriptTarget(const uint8_t* data, size_t size);
// A command line: arguments separated by NUL bytes, read as long options
// and as the program's option letters; the same bytes also as a settings
// file.
void optionsTarget(const uint8_t* data, size_t size);
// A DOS name pattern and a name, separated by a NUL byte, matched; the
// name read as DOS reads it; the lines after the NUL as host names given
// their DOS names.
void dosNameTarget(const uint8_t* data, size_t size);
// A MIDI keyboard's bytes: the first byte chooses the palette's tool, the
// rest are played into an empty song as the main loop takes them.
void midiKeysTarget(const uint8_t* data, size_t size);
// A Standard MIDI File: read, imported as a song, and the song read back
// by the editor's song reader.
void smfImportTarget(const uint8_t* data, size_t size);
// A MusicXML score (text, or an .mxl archive): read, imported as a song,
// and the song read back by the editor's song reader.
void musicXmlImportTarget(const uint8_t* data, size_t size);
// The checks of an imported song shared by the import targets: the steps
// keep note entry's rules, and the editor reads the song back as written.
void checkImportedSong(const songtools::ImportedSong& song);

// A disk image's container: its header read into where its sectors lie,
// every one of them within the image.
void diskContainerTarget(const uint8_t* data, size_t size);
// The d88 container alone.
void d88Target(const uint8_t* data, size_t size);
// A FAT volume of 512-byte sectors: mounted, every folder walked and every
// file read, and checked whole.
void fatWalkTarget(const uint8_t* data, size_t size);
// A disk image served as the songs folder: listed, every file read, and a
// song saved, which must then read back from the written bytes.
void diskImageTarget(const uint8_t* data, size_t size);

struct NamedTarget {
  const char* name;  // also the folder of its corpus: fuzz/corpus/NAME
  Target run;
};
constexpr NamedTarget Targets[] = {
    {"song", songFileTarget},
    {"voice", voiceFileTarget},
    {"glyph", glyphSheetTarget},
    {"script", scriptTarget},
    {"options", optionsTarget},
    {"dosname", dosNameTarget},
    {"container", diskContainerTarget},
    {"d88", d88Target},
    {"fat", fatWalkTarget},
    {"diskimage", diskImageTarget},
    {"smf", smfImportTarget},
    {"musicxml", musicXmlImportTarget},
    {"midikeys", midiKeysTarget},
};

}  // namespace fuzzing
