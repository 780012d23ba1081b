#include "libs/ulvo-platform/apps.h"
