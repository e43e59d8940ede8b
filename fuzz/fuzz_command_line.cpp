// Any command line: the input's NUL-separated words as the arguments after
// the program's name. The parser either fills the command line or gives a
// message, never both empty-handed; an accepted tail is measured against
// the start-up program's name as the session does (the sanitizers watch).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/command_line.h"
#include "core/startup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> words{"peliotre"};
  for (size_t start = 0; start <= text.size() && words.size() < 64;) {
    size_t end = text.find('\0', start);
    if (end == std::string::npos) end = text.size();
    words.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  std::vector<const char*> argv;
  for (const std::string& word : words) argv.push_back(word.c_str());
  argv.push_back(nullptr);
  peliotre::CommandLine line;
  std::string error;
  bool parsed = peliotre::ParseCommandLine(static_cast<int>(words.size()), argv.data(), &line, &error);
  if (parsed == !error.empty()) std::abort();
  if (!parsed) return 0;
  if (line.command_tail.empty() || line.command_tail.back() != '\r') std::abort();
  peliotre::CommandTailFits(line.command_tail.c_str());
  return 0;
}
