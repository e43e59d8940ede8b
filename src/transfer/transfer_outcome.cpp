#include "transfer/transfer_outcome.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/system.h"
#include "serial/line_notice.h"

namespace peliotre {
namespace {

void CopyPrintable(const char* from, char* to, size_t capacity) {
  size_t n = 0;
  for (; from[n] && n < capacity; ++n) {
    uint8_t byte = static_cast<uint8_t>(from[n]);
    to[n] = byte < 0x20 || byte == 0x7F ? '?' : from[n];
  }
  to[n] = '\0';
}

bool DiskFull(int error) { return error == ENOSPC || error == EDQUOT; }

}  // namespace

void NoteTransferName(System& system, const char* name) {
  CopyPrintable(name, system.transfer.outcome.name, kTransferNameCapacity);
}

void FileErrorReason(System& system, const char* what, int error) {
  TransferOutcome& outcome = system.transfer.outcome;
  const char* text = error != 0 ? std::strerror(error) : "short write";
  if (DiskFull(error)) {
    std::snprintf(outcome.reason, sizeof outcome.reason, "disk full (%s)", text);
  } else {
    std::snprintf(outcome.reason, sizeof outcome.reason, "%s (%s)", what, text);
  }
}

const char* ResultText(const TransferOutcome& outcome) {
  switch (outcome.result) {
    case TransferResult::kNone: return "";
    case TransferResult::kDone: return "done";
    case TransferResult::kCancelledByPeer: return outcome.upload ? "cancelled by the receiver" : "cancelled by the sender";
    case TransferResult::kCancelled: return "cancelled";
    case TransferResult::kTimeOut: return "time-out";
    case TransferResult::kTooManyErrors: return "too many errors";
    case TransferResult::kOutOfSequence: return "block out of sequence";
    case TransferResult::kTooMuchData: return "more data than announced";
    case TransferResult::kNameRefused: return "name refused";
    case TransferResult::kDataError: return "data error";
    case TransferResult::kFileError: return outcome.reason;
    case TransferResult::kStoppedAtExit: return "stopped at exit";
  }
  return "";
}

void FormatOutcomeNotice(const TransferOutcome& outcome, char* text, size_t n) {
  const char* direction = outcome.upload ? "upload" : "download";
  int at = 0;
  if (outcome.result == TransferResult::kDone) {
    at = std::snprintf(text, n, " %s done: %s, %lu bytes", direction, outcome.name,
                       static_cast<unsigned long>(outcome.bytes));
    if (outcome.files > 1 && at >= 0 && static_cast<size_t>(at) < n)
      at += std::snprintf(text + at, n - static_cast<size_t>(at), " in %u files", outcome.files);
  } else if (outcome.name[0] != '\0') {
    at = std::snprintf(text, n, " %s failed: %s: %s", direction, outcome.name, ResultText(outcome));
  } else {
    at = std::snprintf(text, n, " %s failed: %s", direction, ResultText(outcome));
  }
  if (outcome.ended_short && at >= 0 && static_cast<size_t>(at) < n)
    at += std::snprintf(text + at, n - static_cast<size_t>(at), "; short of the announced size");
  if (outcome.backup_kept && at >= 0 && static_cast<size_t>(at) < n)
    at += std::snprintf(text + at, n - static_cast<size_t>(at), "; old file kept as %s", outcome.backup_name);
  if (at >= 0 && static_cast<size_t>(at) + 1 < n) std::strcat(text, " ");
}

void ReportTransferEnd(System& system, bool upload, TransferResult result) {
  TransferState& t = system.transfer;
  TransferOutcome& outcome = t.outcome;
  outcome.upload = upload;
  outcome.result = result;
  outcome.errors = t.retries;
  if (upload) {
    uint64_t sent = result == TransferResult::kDone ? t.send.file_size
                    : t.byte_count < t.send.file_size ? t.byte_count : t.send.file_size;
    outcome.bytes = static_cast<uint32_t>(sent);
    outcome.blocks = t.blocks;
  } else {
    // The file under way; finished ones are counted already.
    outcome.bytes += t.byte_count;
    outcome.blocks = static_cast<uint16_t>(outcome.blocks + t.blocks);
  }
  if (result != TransferResult::kFileError) outcome.reason[0] = '\0';
  char text[160];
  FormatOutcomeNotice(outcome, text, sizeof text);
  ShowNotice(system, text, result != TransferResult::kDone);
}

}  // namespace peliotre
