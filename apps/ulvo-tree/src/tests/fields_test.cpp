#include "apps/ulvo-tree/src/fields.h"
