/*
 * Defines the global machine pointer, null until a machine is attached.
 */
#include "app/hardware.hpp"

pc98::MachineInterface* machine = nullptr;
