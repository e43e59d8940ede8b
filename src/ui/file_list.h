#pragma once
// The file-name prompt every function asks names with, and the scrolling
// list of matching files that a wildcard name opens.
#include <cstdint>

#include "platform/dos_files.h"
#include "ui/file_selection.h"

namespace peliotre {

struct System;

// The caller has drawn the prompt window (rows 1 to 3, columns 1 to 60, with
// its title). Edits the name at row 2, column 2 and, for a wildcard name,
// runs the list.
FilePromptResult FilePrompt(System& system, FilePurpose purpose);

// The list of the pattern buffer's matches: ESC, kEdgeAbove (build the list
// again from the first match) or Enter / "T" with the name chosen.
uint8_t RunFileList(System& system);

// The list buffer on its own: the first matches of the pattern, and moving
// the window down past the last held entry. Used by RunFileList.
// false when nothing matches.
bool StartFileSearch(System& system, const char* pattern);
// Drops the first entry and fetches the next match; false when there is none
// (the search is then finished).
bool FetchNextMatch(System& system);

}  // namespace peliotre
