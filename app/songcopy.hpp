// The copy of the song the editor leaves with whatever runs it
// (MachineInterface::songCopyBegin .. songCopyEnd): the file a save would
// write, the song's name and whether it is unsaved, so that a run ending
// unsaved loses none of it.
#pragma once

// Hands over a copy when the song, its name or its saved state changed
// since the last one. The main loop calls it on every pass and once when
// it ends; it costs a comparison when nothing changed.
void keepSongCopy();
// The run begins: the empty new song counts as handed over.
void songCopyReset();
