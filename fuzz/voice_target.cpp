/*
 * Loads input bytes as a voice file and checks the result, the voice number left and the heap.
 */
#include "app/session.hpp"
#include "fuzz/fuzz_machine.hpp"
#include "fuzz/targets.hpp"

namespace fuzzing {

void voiceFileTarget(const uint8_t* data, size_t size) {
  if (size < 2) return;
  pc98::Machine& m = fuzzMachine();
  const size_t blocks = m.heap().blocks();
  // Bytes 0xFF 0xFF ask for voice -1, so negative numbers reach the loader too.
  const int16_t asked = int16_t(data[0] | data[1] << 8);
  putFile("FM.TDT", data + 2, size - 2);
  int16_t voice = asked;
  const int16_t result = sessionLoadVoice(voice);
  check(result == 0 || result == -1, "the load succeeds or fails");
  check(voice == asked || voice == 0, "the voice asked for is loaded, or the first");
  check(m.heap().blocks() == blocks, "the load keeps no memory");
}

}  // namespace fuzzing
