/*
 * Creates a temporary directory, deleted with its contents on destruction, and builds a test
 * platform whose files are rooted there.
 */
#include "support/test_platform.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace peliotre::testing {

TempDirectory::TempDirectory() {
  std::string pattern = (std::filesystem::temp_directory_path() / "peliotre-test-XXXXXX").string();
  // mkdtemp replaces the X's in place, so path_ is set only afterwards.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDirectory::~TempDirectory() {
  std::error_code ignored;
  // The error code overload keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(path_, ignored);
}

void TempDirectory::Write(const std::string& name, const std::string& content) const {
  std::ofstream out(File(name), std::ios::binary);
  out << content;
}

std::string TempDirectory::Read(const std::string& name) const {
  std::ifstream in(File(name), std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Members initialise in declaration order, so directory must be declared before files.
TestPlatform::TestPlatform()
    : files(directory.path()),
      idle(clock),
      platform{clock, keyboard, speaker, files, idle, child} {}

}  // namespace peliotre::testing
