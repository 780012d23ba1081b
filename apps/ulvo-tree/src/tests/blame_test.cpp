#include "apps/ulvo-tree/src/blame.h"
