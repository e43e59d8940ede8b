#pragma once
// The script language's state: program store, memories, interpreter state.

namespace peliotre {

struct Script {};

}  // namespace peliotre
