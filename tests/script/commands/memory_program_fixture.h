#pragma once
// Small programs over a fixed set of declared memories, run up to a holding
// loop at their end so that the memories can be read before the stop
// clears them.
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "script/script_fixture.h"

namespace peliotre::testing {

// The declarations every program of these tests starts with, in order:
// numeric memories 0..6 and string memories 0..2.
inline const std::vector<std::string>& MemoryDeclarations() {
  static const std::vector<std::string> lines = {
      "MEM \"AAA\"", "MEM \"BBB\"", "MEM \"QQQ\"", "MEM \"RRR\"", "MEM \"FL1\"", "MEM \"FL2\"", "MEM \"FL3\"",
      "WMEM \"WM1\"", "WMEM \"WM2\"", "WMEM \"WM3\"",
  };
  return lines;
}
enum NumberIndex : unsigned { kA, kB, kQ, kR, kFlag1, kFlag2, kFlag3 };

// The three lines that show how far a command moved: all three flags set
// when the next line ran, two when one line was skipped, one when two were.
inline std::vector<std::string> WithFlagLines(std::vector<std::string> lines) {
  for (const char* flag : {"SETM \"FL1,#1\"", "SETM \"FL2,#1\"", "SETM \"FL3,#1\""}) lines.push_back(flag);
  return lines;
}

class MemoryProgramTest : public ScriptTest {
 protected:
  // The string memories' bytes as the program finds them at its start; a
  // preset of 256 bytes has no 0 byte.
  std::string preset[3];
  uint16_t number_preset[7] = {};

  // Loads the declarations and the lines in the mode, presets the memories
  // and runs until the holding loop or the stop. true when the loop was
  // reached, i.e. no command stopped the program.
  bool Execute(const std::vector<std::string>& lines, LoadMode mode) {
    std::vector<std::string> all = MemoryDeclarations();
    all.insert(all.end(), lines.begin(), lines.end());
    unsigned hold = static_cast<unsigned>(all.size());
    all.insert(all.end(), {"LABEL \"HOLD\"", "GOTO \"HOLD\"", "END \"0\""});
    std::string source;
    for (const std::string& line : all) source += line + "\r\n";
    if (Load(source, mode) != 0) return false;
    for (unsigned i = 0; i < 3; ++i) {
      std::memcpy(script().memories.strings[i], preset[i].data(), preset[i].size());
      if (preset[i].size() < kStringSize) script().memories.strings[i][preset[i].size()] = 0;
    }
    for (unsigned i = 0; i < 7; ++i) script().memories.numbers[i] = number_preset[i];
    for (unsigned steps = 0; steps < 10000 && running(); ++steps) {
      if (pc() == hold && script().state.current_command == 0) return true;
      Step();
    }
    return false;
  }

  uint16_t Number(unsigned index) { return script().memories.numbers[index]; }
  // A string memory up to its 0 byte, or all 256 bytes without one.
  std::string Text(unsigned index) {
    const uint8_t* bytes = script().memories.strings[index];
    return std::string(reinterpret_cast<const char*>(bytes), strnlen(reinterpret_cast<const char*>(bytes), kStringSize));
  }
  uint8_t RawByte(unsigned index, unsigned at) { return script().memories.strings[index][at]; }
  // How many of the three flag lines after the command ran.
  unsigned FlagsSet() { return Number(kFlag1) + Number(kFlag2) + Number(kFlag3); }

  // No command may write the byte after a string memory's 256 bytes.
  void ExpectGuardBytesClear() {
    for (unsigned i = 0; i < kStringMemoryCount; ++i) {
      ASSERT_EQ(script().memories.strings[i][kStringSize], 0) << "string memory " << i + 1;
    }
  }
};

// The modes a case runs in: names resolved by the check pass, and resolved
// by the first execution without a check pass.
inline constexpr LoadMode kBothModes[] = {LoadMode::kQuietChecked, LoadMode::kQuietUnchecked};

// The readable name of a parameterised case: its name field.
struct CaseName {
  template <typename Info>
  std::string operator()(const Info& param_info) const {
    return std::string(param_info.param.name);
  }
};

// Cases print as their names in the test listing (found by argument
// lookup in the unnamed namespace the cases are declared in).
namespace {
template <typename Case, typename = decltype(Case::name)>
std::ostream& operator<<(std::ostream& out, const Case& c) {
  return out << c.name;
}
}  // namespace

inline const char* ModeName(LoadMode mode) {
  return mode == LoadMode::kQuietChecked ? "checked" : "unchecked";
}

// --- Malformed arguments of either memory family ---------------------------

// A line that the check pass refuses and that stops the program when run
// without the check, both with the command's message.
struct MemoryErrorCase {
  const char* name;
  std::string line;
  const char* keyword;
  const char* also_shown;  // a further message, or ""
};
inline std::ostream& operator<<(std::ostream& out, const MemoryErrorCase& c) { return out << c.name; }

// One suite for both families: each family's test file instantiates it with
// its own cases; the test itself is in memory_program_fixture.cpp.
class MemoryErrors : public MemoryProgramTest, public ::testing::WithParamInterface<MemoryErrorCase> {};

}  // namespace peliotre::testing
