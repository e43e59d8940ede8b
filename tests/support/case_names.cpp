/*
 * Turns a case's text into a name of letters, digits and underscores, which GoogleTest accepts for
 * parameterised tests, by replacing other bytes with a word or hex code.
 */
#include "support/case_names.h"

#include <cstdio>

namespace peliotre::testing {
namespace {

const char* SpelledOut(unsigned char c) {
  switch (c) {
    case 0x02: return "Left";
    case 0x0A: return "Down";
    case 0x0B: return "Up";
    case 0x0C: return "Right";
    case 0x0D: return "Enter";
    case 0x1B: return "Esc";
    case 0x1C: return "Cmd";
    case ' ': return "Space";
    case ',': return "_";
    case '.': return "Dot";
    case '*': return "Star";
    case '?': return "Query";
    case '-': return "Dash";
    default: return nullptr;
  }
}

}  // namespace

std::string CaseName(const std::string& text) {
  if (text.empty()) return "Empty";
  std::string name;
  for (unsigned char c : text) {
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
      name += static_cast<char>(c);
    } else if (const char* word = SpelledOut(c)) {
      name += word;
    } else {
      char hex[4];
      // Because c is unsigned, a byte never needs more than two digits, so 0xE9 gives xE9 and
      // fills hex exactly with its terminator.
      std::snprintf(hex, sizeof hex, "x%02X", c);
      name += hex;
    }
  }
  return name;
}

}  // namespace peliotre::testing
