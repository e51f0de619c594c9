// The program's access to its machine: the port, memory and interrupt
// calls a PC-9801 C compiler offers, routed to the attached machine.
#pragma once

#include <cstddef>
#include <cstdint>

#include "machine/interface.hpp"

// The machine the program runs on; attached by the host before the program
// starts.
extern pc98::MachineInterface* machine;

inline void attachMachine(pc98::MachineInterface* m) { machine = m; }

inline uint8_t inp(uint16_t port) { return machine->in(port); }
inline void outp(uint16_t port, uint8_t value) { machine->out(port, value); }

// C runtime heap: zero-filled blocks, nullptr when memory is short.
inline void* memAllocate(size_t bytes) { return machine->heapAllocate(bytes); }
inline void memRelease(void* block) {
  if (block) machine->heapRelease(block);
}
