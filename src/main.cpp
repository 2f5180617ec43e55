#include "start_application.h"

int main() { tessivar::start_application(); }
