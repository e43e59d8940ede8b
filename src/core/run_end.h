#pragma once
// How a run ended, as its exit status, and the failure report that says why.
#include <string>

#include "platform/cell_store.h"

namespace peliotre {

struct System;
struct CommandLine;

// The exit statuses of a run.
namespace exit_status {
inline constexpr int kDone = 0;
inline constexpr int kProgramFailed = 1;
inline constexpr int kUsage = 2;
inline constexpr int kNoStartupProgram = 3;
inline constexpr int kPortFailed = 4;
inline constexpr int kSignalBase = 128;
}  // namespace exit_status

struct RunEnd {
  int status = exit_status::kDone;
  std::string reason;  // one line
};

// The status of the run from what it recorded, in this order: a signal,
// a named port that failed, a program that stopped with an error or did
// not load, then --exit-status NAME when a program ended by END or CLOSE.
// A NAME the program does not declare is warned about on stderr.
RunEnd DecideRunEnd(System& system, const CommandLine& line);

// Writes the report to path beside it first (mode 0600) and renames it into
// place, so that it is there whole or not at all. false: one line on stderr
// says why; the run's status stays.
// cells: the screen as it stood when the exit began.
bool WriteFailureReport(System& system, const CellStore& cells, const RunEnd& end, const std::string& path);

// Whether the report is due: a program stopped with an error, or the status is not 0.
bool FailureReportDue(const System& system, const RunEnd& end);

}  // namespace peliotre
