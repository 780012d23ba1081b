#include "apps/ulvo-tree/src/network.h"
