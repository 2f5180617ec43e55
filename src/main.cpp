#include "start_application.h"
#include "weft/native_platform.h"

// The one place that names the platform: the build's own (CMake chooses its folder).
int main() { tessivar::start_application(weft::native_platform()); }
