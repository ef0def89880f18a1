/* The C loop of the library benchmark: wh_check on each path, the statuses tallied. A shared
   library, so that bench/library_check.py can time it in its own process, pass by pass in turn
   with the Python module, as bench/library_check.cpp times it with the core. */
#include <stddef.h>

#include "wavheader.h"

/* tally[0]: ok, tally[1]: needs repair, tally[2]: anything else, a call that failed included. */
void check_loop(const char *const *paths, size_t count, long tally[3]) {
  tally[0] = tally[1] = tally[2] = 0;
  for (size_t i = 0; i < count; ++i) {
    wh_result result = WH_RESULT_INIT;
    const int code = wh_check(paths[i], &result);
    if (code == WH_OK && result.status == WH_STATUS_OK)
      ++tally[0];
    else if (code == WH_OK && result.status == WH_STATUS_NEEDS_REPAIR)
      ++tally[1];
    else
      ++tally[2];
  }
}
