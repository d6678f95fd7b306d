// The process-wide half-full warning flag of every hash container.
#include "engine/arena/hash/hash_container.h"

namespace qv {

int qvHashContainerAssertOnHalfFull = 1;

}  // namespace qv
