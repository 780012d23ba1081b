#include "apps/ulvo-tree/src/committing.h"
