#pragma once
// The background XMODEM / YMODEM transfer.

namespace peliotre {

struct TransferState {
  bool receive_running = false;  // BackgroundDownload
  bool send_running = false;
};

}  // namespace peliotre
