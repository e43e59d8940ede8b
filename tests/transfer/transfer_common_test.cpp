/*
 * Pins the block checks and the block sizes to known values, so that a change which would break
 * the exchange with other programs shows here.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "transfer/transfer_common.h"

namespace peliotre {
namespace {

TEST(BlockCheck, CrcIsTheXmodemCrc16) {
  const char* text = "123456789";
  EXPECT_EQ(BlockCrc(reinterpret_cast<const uint8_t*>(text), std::strlen(text)), 0x31C3);
  uint8_t zeros[128] = {};
  EXPECT_EQ(BlockCrc(zeros, sizeof zeros), 0);
}

TEST(BlockCheck, ChecksumIsTheSumModulo256) {
  uint8_t data[128];
  std::memset(data, 0xFF, sizeof data);
  EXPECT_EQ(BlockChecksum(data, sizeof data), 0x80);  // 128 * 255 mod 256
}

// Framing adds three bytes of header and a check of one or two: 128 + 3 + 1 = 132, 1024 + 3 + 2 =
// 1029.
TEST(BlockCheck, WholeBlockSizesOfEachMode) {
  EXPECT_EQ(WholeBlockSize(BlockMode::kChecksum128), 132);
  EXPECT_EQ(WholeBlockSize(BlockMode::kCrc128), 133);
  EXPECT_EQ(WholeBlockSize(BlockMode::kCrc1024), 1029);
}

}  // namespace
}  // namespace peliotre
