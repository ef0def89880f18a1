/* The values of version 1 that cross the interface as plain integers: a status or a skip in an
   int32_t, a return code, a flag. abidiff sees no type change when one is renumbered, yet every
   program built against version 1 would read it wrongly. Changing one means a new version. */
#include "wavheader.h"

_Static_assert(WH_OK == 0 && WH_E_INVALID == -1 && WH_E_NO_MEMORY == -2 && WH_E_NOT_FOLDER == -3 &&
                   WH_E_STOPPED == -4 && WH_E_INTERNAL == -5,
               "the return codes of version 1");
_Static_assert(WH_STATUS_OK == 0 && WH_STATUS_NEEDS_REPAIR == 1 && WH_STATUS_REPAIRED == 2 &&
                   WH_STATUS_REFUSED == 3 && WH_STATUS_ERROR == 4 && WH_STATUS_SKIPPED == 5,
               "the statuses of version 1");
_Static_assert(WH_SKIP_NONE == 0 && WH_SKIP_TOO_RECENT == 1 && WH_SKIP_OPEN_FOR_WRITING == 2 &&
                   WH_SKIP_LOCKED == 3,
               "the reasons to skip of version 1");
_Static_assert(WH_DRY_RUN == 0x1u && WH_KEEP_MTIME == 0x2u, "the flags of version 1");
