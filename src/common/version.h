#pragma once
// The version text PELIOTRE shows at start and end, and a program reads.

namespace peliotre {

inline constexpr const char* kVersionText = "PELIOTRE Ver. E3.32b (2019/07/05)";

}  // namespace peliotre
