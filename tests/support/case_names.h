#pragma once
// Readable names for parameterised test cases, made from the case's own
// text (typed keys, a settings text, a file name), so that ctest lists the
// same names in every build and ctest -R can pick one.
#include <string>

namespace peliotre::testing {

// Letters and digits stay; keys and punctuation are spelled out (ESC as
// "Esc", CR as "Enter", "," as "_"); an empty text is "Empty".
std::string CaseName(const std::string& text);

}  // namespace peliotre::testing
