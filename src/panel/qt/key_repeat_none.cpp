#include "key_repeat.h"

// Window systems other than X11 mark every repeated key as such: nothing to ask for.

namespace motor::panel {

bool request_detectable_auto_repeat() {
    return false;
}

}  // namespace motor::panel
