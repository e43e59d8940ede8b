#pragma once
// How a transfer ended, told on the bottom row (and on stderr in headless
// runs) and kept for the help screen's panel.
#include "transfer/transfer_state.h"

namespace peliotre {

struct System;

// The name the transfer is at, kept in the outcome with control bytes shown
// as "?" (a sender's name is not trusted to be printable).
void NoteTransferName(System& system, const char* name);
// A file error's reason: "disk full (...)" for a full disk (or quota),
// else what failed and the system's text for error.
void FileErrorReason(System& system, const char* what, int error);
// Completes the outcome and shows the notice: " download done: NAME, N
// bytes" or " upload failed: NAME: REASON".
void ReportTransferEnd(System& system, bool upload, TransferResult result);
// What the result says in the notice and on the panel.
const char* ResultText(const TransferOutcome& outcome);

}  // namespace peliotre
