#pragma once
// The background XMODEM / YMODEM transfer.

namespace peliotre {

struct TransferState {
  bool receive_running = false;  // BackgroundDownload
  bool send_running = false;
  // What the host's status line shows of a running transfer (for instance
  // "XMODEM receive 12345 bytes"); the transfer keeps it current.
  char progress[48] = "";
};

}  // namespace peliotre
