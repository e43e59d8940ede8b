#pragma once
// Runs small programs of one command family on the test platform: memories
// set and read back directly, the screen read cell by cell.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "screen/video.h"
#include "script/command_table.h"
#include "script/script_fixture.h"

namespace peliotre::testing {

class CommandFamilyTest : public ScriptTest {
 protected:
  // Loads the program quietly, checked; it must be accepted and running.
  void Start(std::initializer_list<std::string> lines) { Start(std::vector<std::string>(lines)); }
  void Start(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    ASSERT_EQ(Load(text, LoadMode::kQuietChecked), 0) << messages;
    ASSERT_TRUE(running());
    // The key typed for a refused load's key wait is not the program's.
    while (sys.host.keyboard.KeyWaiting()) sys.host.keyboard.ReadKey();
    messages.clear();
  }
  // Starts the program and runs it to its first END.
  void RunProgram(std::initializer_list<std::string> lines) {
    Start(lines);
    RunToEnd();
  }
  // The loader's check pass refuses the program with the keyword's command error.
  void ExpectRefused(std::initializer_list<std::string> lines, const std::string& keyword) {
    ExpectRefused(std::vector<std::string>(lines), keyword);
  }
  void ExpectRefused(const std::vector<std::string>& lines, const std::string& keyword) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    EXPECT_EQ(Load(text, LoadMode::kQuietChecked), 1);
    EXPECT_NE(messages.find(keyword + "mistake is found in the command"), std::string::npos) << messages;
  }
  // Steps until the program stands on the line (or has stopped).
  void StepTo(unsigned line, unsigned max = 100000) {
    for (unsigned steps = 0; running() && pc() != line && steps < max; ++steps) Step();
  }
  // Steps until the program has left line, at most max steps; the steps taken.
  unsigned StepsOnLine(unsigned line, unsigned max = 100000) {
    unsigned steps = 0;
    while (running() && pc() == line && steps < max) {
      Step();
      ++steps;
    }
    return steps;
  }
  // A string memory by its declaration number from 0, up to its 0 byte.
  std::string Text(unsigned memory) {
    const uint8_t* text = script().memories.strings[memory];
    return std::string(reinterpret_cast<const char*>(text), strnlen(reinterpret_cast<const char*>(text), kStringSize));
  }
  void SetText(unsigned memory, const std::string& text) {
    uint8_t* target = script().memories.strings[memory];
    std::memset(target, 0, kStringSize + 1);
    std::memcpy(target, text.data(), text.size() < kStringSize ? text.size() : kStringSize);
  }
  uint16_t& Number(unsigned memory) { return script().memories.numbers[memory]; }
  // Characters of a screen row from a column on; character 0 reads as '.'.
  std::string Row(int row, int column = 0, int length = 80) {
    std::string text;
    for (int i = 0; i < length; ++i) {
      uint8_t character = sys->screen.cells.Read(row, column + i).character;
      text += character == 0 ? '.' : static_cast<char>(character);
    }
    return text;
  }
  uint8_t AttributeAt(int row, int column) { return sys->screen.cells.Read(row, column).attribute; }
  // Steps until the program stands on an END line (not run, so the
  // memories are still there) or has stopped; a condition's program puts
  // an END right after it and another after that, and pc() tells which ran.
  void RunToEnd(unsigned max = 100000) {
    for (unsigned steps = 0; running() && CodeOf(pc()) != command::END && steps < max; ++steps) Step();
  }
  uint64_t Micros() { return sys.host.clock.TotalMicros(); }
};

}  // namespace peliotre::testing
