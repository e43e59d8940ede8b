#pragma once
// A System on the test platform with the script's messages captured as
// text, and helpers to write, load and run small programs.
#include <gtest/gtest.h>

#include <filesystem>
#include <cstring>
#include <initializer_list>
#include <string>

#include "script/interpreter.h"
#include "script/loader.h"
#include "support/test_platform.h"

namespace peliotre::testing {

// Source lines joined with CR LF, each line ended.
inline std::string Program(std::initializer_list<std::string> lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

inline std::string FixturePath(const std::string& name) {
  return (std::filesystem::path(__FILE__).parent_path() / "fixtures" / name).string();
}

class ScriptTest : public ::testing::Test {
 protected:
  ScriptTest() { sys->script.sink = MessageSink{Capture, &messages}; }

  System& system() { return *sys; }
  Script& script() { return sys->script; }

  // Writes the file and loads it in the mode; a key is typed beforehand so
  // that a refused load's key wait ends.
  uint8_t LoadFile(const std::string& name, const std::string& content, LoadMode mode = LoadMode::kNormal) {
    sys.host.directory.Write(name, content);
    return LoadExisting(name, mode);
  }
  uint8_t Load(const std::string& content, LoadMode mode = LoadMode::kNormal) {
    return LoadFile("TEST.PRG", content, mode);
  }
  uint8_t LoadExisting(const std::string& name, LoadMode mode = LoadMode::kNormal) {
    messages.clear();
    sys.host.keyboard.TypeText(" ");
    EXPECT_EQ(sys->slots.Open(slot::kReader, name.c_str(), 0), 0) << name;
    script().loader.mode = mode;
    return LoadProgram(system());
  }

  // Interpreter steps while the program runs, at most max; the steps taken.
  unsigned Run(unsigned max = 10000) {
    unsigned steps = 0;
    while (sys->options.program_running && steps < max) {
      Step();
      ++steps;
    }
    return steps;
  }
  // One interpreter step and, as the main loop does next, a start that RUN
  // requested.
  void Step() {
    InterpreterStep(system());
    StartRequestedProgram(system());
  }
  uint16_t pc() { return script().state.program_counter; }
  bool running() { return sys->options.program_running; }

  // The argument bytes of a stored line (after the code byte).
  std::string Argument(unsigned line) {
    const ProgramStore& program = script().program;
    const char* start = reinterpret_cast<const char*>(program.text + program.line_table[line] + 1);
    return std::string(start);
  }
  std::string ArgumentBytes(unsigned line, unsigned n) {
    const ProgramStore& program = script().program;
    return std::string(reinterpret_cast<const char*>(program.text + program.line_table[line] + 1), n);
  }
  uint8_t CodeOf(unsigned line) { return script().program.text[script().program.line_table[line]]; }

  TestSystem sys;
  std::string messages;

 private:
  static void Capture(void* context, const char* text) { static_cast<std::string*>(context)->append(text); }
};

}  // namespace peliotre::testing
