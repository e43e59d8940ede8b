#pragma once
// The file-name prompt every function asks names with, and the scrolling
// list of matching files that a wildcard name opens.
#include <cstdint>

#include "platform/dos_files.h"

namespace peliotre {

struct System;

enum class FilePurpose : uint8_t {
  kProgramStart,    // command C: default item P, ".PRG" added to a pattern
  kTextUpload,      // command A: default item U; T types the file instead
  kBinaryUpload,    // command M: default item B
  kBinaryDownload,  // command L: no default, no wildcards
  kLogFile,         // command B: no default, no wildcards; empty closes the log
};

inline constexpr unsigned kFileNameCapacity = 58;
inline constexpr unsigned kMatchCapacity = 70;
// A list entry holds as many characters as the list box shows; a longer
// name is not listed.
inline constexpr unsigned kMatchNameCapacity = 30;
inline constexpr unsigned kVisibleRowsMax = 20;

struct FileSelection {
  // The name entered or chosen: after a choice, the directory part of the
  // typed pattern followed by the chosen file name.
  char name[kFileNameCapacity + 1] = "";
  uint8_t name_length = 0;
  char pattern[kFileNameCapacity + 1] = "";  // the last accepted typed name
  char matches[kMatchCapacity][kMatchNameCapacity + 1] = {};
  uint8_t match_count = 0;
  uint8_t visible_count = 0;
  uint8_t first_visible = 0;
  uint8_t highlight = 1;  // remembered row
  bool search_finished = false;
  bool buffer_shifted = false;
  bool keep_list = false;     // the next text-upload prompt shows this list again
  bool display_mode = false;  // the chosen file is typed on screen, not sent
  bool chosen_from_list = false;
  FilePurpose purpose = FilePurpose::kTextUpload;
  FindRecord search;
};

struct FilePromptResult {
  uint8_t key = 0;     // the terminating key; ESC cancels
  uint8_t length = 0;  // 0: cancelled or empty; the name is in system.file_selection.name
};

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
