#pragma once
// The background XMODEM / YMODEM transfer.
#include <cstdint>

#include "transfer/binary_upload.h"

namespace peliotre {

struct TransferState {
  bool receive_running = false;  // BackgroundDownload
  bool send_running = false;
  uint8_t abort_request = 0;
  char upload_name[64] = "";
  UploadState upload;
};

}  // namespace peliotre
