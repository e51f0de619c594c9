/*
 * Defines the shared play settings; a reset restores the header's defaults.
 */
#include "base/playsettings.hpp"

PlaySettings playSettings;

void playSettingsReset() { playSettings = {}; }
