#include "start_application.h"

#include "weft/result.h"

namespace tessivar {

void start_application() { weft::fatal("the application shell is not assembled yet"); }

}  // namespace tessivar
