#include "editors/line_editor.h"

#include "core/system.h"

namespace peliotre {

// The editor itself is not built yet: it never opens, so it has no line to
// send and receives no keys.
bool LineEditorSendStep(System&) { return false; }
void LineEditorKey(System&, uint8_t) {}

}  // namespace peliotre
