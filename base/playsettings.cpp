/*
 * Defines the one shared instance, starting at channel 0, voice 0, tempo 120.
 */
#include "base/playsettings.hpp"

PlaySettings playSettings;
