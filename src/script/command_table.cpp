/*
 * Expands the one command list into the array indexed by command code, with an empty entry 0 in
 * front so that a row's place equals its code, and finds a keyword's code by a linear scan from
 * code 1.
 */
#include "script/command_table.h"

#include "script/commands/handlers.h"

namespace peliotre {

// Every column of a row as its entry; the codes follow from the order.
#define PELIOTRE_COMMAND_ENTRY(keyword, shape, handler, port, match, upload, ends)                   \
  {#keyword, ArgumentShape::k##shape, handler, k##port, MatchMode::k##match, UploadFile::k##upload, \
   TextEnd::k##ends},

const CommandEntry kCommandTable[kCommandCodeCount + 1] = {
    {"", ArgumentShape::kNone, nullptr, kCom1, MatchMode::kExact, UploadFile::kA, TextEnd::kZero},
    PELIOTRE_COMMAND_LIST(PELIOTRE_COMMAND_ENTRY)
};

#undef PELIOTRE_COMMAND_ENTRY

uint8_t FindCommandCode(const uint8_t* keyword) {
  for (unsigned code = 1; code <= kCommandCodeCount; ++code) {
    const char* entry = kCommandTable[code].keyword;
    unsigned i = 0;
    while (i < 10 && entry[i] != 0 && static_cast<uint8_t>(entry[i]) == keyword[i]) ++i;
    // Both texts must end at the same place, so SEND does not match SENDWM.
    if ((i == 10 || entry[i] == 0) && keyword[i] == 0) return static_cast<uint8_t>(code);
  }
  return 0;
}

}  // namespace peliotre
