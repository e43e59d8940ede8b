/*
 * Keeps the record of how a transfer ended and turns it into one line of text. NoteTransferName
 * and FileErrorReason put the name and an error text into system.transfer.outcome as they become
 * known. ReportTransferEnd then adds the result and counters, builds the notice from the record
 * and shows it. ResultText supplies the wording and changes nothing.
 */
#include "transfer/transfer_outcome.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/system.h"
#include "serial/line_notice.h"

namespace peliotre {
namespace {

// The target needs capacity + 1 bytes, as the terminator comes on top. Bytes from 80h up pass
// unchanged.
void CopyPrintable(const char* from, char* to, size_t capacity) {
  size_t n = 0;
  for (; from[n] && n < capacity; ++n) {
    uint8_t byte = static_cast<uint8_t>(from[n]);
    to[n] = byte < 0x20 || byte == 0x7F ? '?' : from[n];
  }
  to[n] = '\0';
}

bool DiskFull(int error) { return error == ENOSPC || error == EDQUOT; }

// Longer than the row: the row takes what fits.
using NoticeText = char[192];

// Taking the array by reference keeps sizeof at 192. Text that no longer fits is cut, and at least
// one byte remains for the terminator.
void Append(NoticeText& text, const char* part) {
  size_t at = std::strlen(text);
  std::snprintf(text + at, sizeof text - at, "%s", part);
}

// " download done: NAME, N bytes in K files", " upload failed: NAME:
// REASON", with what became of the file that was there before.
void FormatNotice(const TransferOutcome& outcome, NoticeText& text) {
  const char* direction = outcome.upload ? "upload" : "download";
  NoticeText part;
  if (outcome.result == TransferResult::kDone) {
    std::snprintf(text, sizeof text, " %s done: %s, %lu bytes", direction, outcome.name,
                  static_cast<unsigned long>(outcome.bytes));
    std::snprintf(part, sizeof part, " in %u files", outcome.files);
    if (outcome.files > 1) Append(text, part);
  } else if (outcome.name[0] != '\0') {
    // A time-out on A.TXT reads " upload failed: A.TXT: time-out" before the additions below.
    std::snprintf(text, sizeof text, " %s failed: %s: %s", direction, outcome.name, ResultText(outcome));
  } else {
    std::snprintf(text, sizeof text, " %s failed: %s", direction, ResultText(outcome));
  }
  if (outcome.ended_short) Append(text, "; short of the announced size");
  std::snprintf(part, sizeof part, "; old file kept as %s", outcome.backup_name);
  if (outcome.backup_kept) Append(text, part);
  Append(text, " ");
}

}  // namespace

void NoteTransferName(System& system, const char* name) {
  CopyPrintable(name, system.transfer.outcome.name, kTransferNameCapacity);
}

void FileErrorReason(System& system, const char* what, int error) {
  TransferOutcome& outcome = system.transfer.outcome;
  // An error of 0 means the system reported none, though fewer bytes were written than asked for.
  const char* text = error != 0 ? std::strerror(error) : "short write";
  if (DiskFull(error)) {
    std::snprintf(outcome.reason, sizeof outcome.reason, "disk full (%s)", text);
  } else {
    std::snprintf(outcome.reason, sizeof outcome.reason, "%s (%s)", what, text);
  }
}

// For kFileError the pointer leads into the outcome itself, so it is good only while that outcome
// exists and its reason is unchanged.
const char* ResultText(const TransferOutcome& outcome) {
  switch (outcome.result) {
    case TransferResult::kNone: return "";
    case TransferResult::kDone: return "done";
    case TransferResult::kCancelledByPeer:
      return outcome.upload ? "cancelled by the receiver" : "cancelled by the sender";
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

void ReportTransferEnd(System& system, bool upload, TransferResult result) {
  TransferState& t = system.transfer;
  TransferOutcome& outcome = t.outcome;
  outcome.upload = upload;
  outcome.result = result;
  outcome.errors = t.retries;
  if (upload) {
    // Unless the send is done, the count is capped at the file size: with byte_count 1024 and a
    // file of 1000 bytes, 1000 is reported.
    uint64_t sent = result == TransferResult::kDone ? t.send.file_size
                    : t.byte_count < t.send.file_size ? t.byte_count : t.send.file_size;
    outcome.bytes = static_cast<uint32_t>(sent);
    outcome.blocks = t.blocks;
  } else {
    // The file under way; finished ones are counted already.
    outcome.bytes += t.byte_count;
    // Adds to the totals, so a second call for the same transfer would count the last file twice.
    outcome.blocks = static_cast<uint16_t>(outcome.blocks + t.blocks);
  }
  // Drops a reason left from earlier. For kFileError, FileErrorReason must have run before this
  // call, or the notice shows whatever the field holds.
  if (result != TransferResult::kFileError) outcome.reason[0] = '\0';
  NoticeText text;
  FormatNotice(outcome, text);
  ShowBottomRowNotice(system, text, result == TransferResult::kDone);
}

}  // namespace peliotre
