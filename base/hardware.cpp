/*
 * Holds the pointer behind the port and heap calls, null until attachMachine.
 */
#include "base/hardware.hpp"

pc98::MachineInterface* machine = nullptr;
