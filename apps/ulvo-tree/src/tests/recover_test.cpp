#include "apps/ulvo-tree/src/recover.h"
