// Handing memory that was freed back to the system.
#include "gridport/core/stages.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace gridport {

void Release_Freed_Memory() {
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

} // namespace gridport
