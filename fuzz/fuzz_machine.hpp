// The software PC-9801 the readers run on under the fuzzer and in the
// tests of its inputs: one machine for the whole process, over a folder of
// its own, with the sound board on its bus and a host that answers every
// wait for a click, so that no reader's message can hold a run up.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "machine/machine.hpp"

namespace fuzzing {

// The machine, attached to the program; made on the first call. With
// editorStarted the editor's start-up has run on it (glyph sheet, images,
// screen and the Score), so that songs can be drawn and played.
pc98::Machine& fuzzMachine(bool editorStarted = false);

// The editor started again from its start-up (shut down first when it
// runs), over the files the folder holds now.
pc98::Machine& restartEditor();

// Puts the bytes into the machine's current folder as the file `name`.
void putFile(const char* name, const uint8_t* data, size_t size);
// The bytes of a file of the machine's current folder ("" when missing).
std::string fileBytes(const char* name);
void removeFile(const char* name);

// Stops the run as a crash with the broken rule named when ok is false.
void check(bool ok, const char* rule);

}  // namespace fuzzing
