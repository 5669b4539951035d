/*
 * Both entry points ignore the list and the pattern or path; the code only picks the option name
 * in the message.
 */
#include "host/setcheck.h"

#include <cstdio>

namespace {

// Matches the whole combination, not single bits: 1 | 4 | 8 = 13 gives -verifysets, while 2 alone
// falls to the default text.
const char* verify_option(int code) {
  switch (code) {
    case SETCHECK_ROMS: return "-verifyroms";
    case SETCHECK_ROMS | SETCHECK_EVERY_SET: return "-vset";
    case SETCHECK_SAMPLES | SETCHECK_EVERY_SET: return "-verifysamples";
    case SETCHECK_ROMS | SETCHECK_EVERY_SET | SETCHECK_NO_DETAILS: return "-verifysets";
    default: return "set check";
  }
}

}  // namespace

int verify_sets(DriverList, const char*, int code) {
  std::fprintf(stderr, "%s: the set check is not available in this build\n", verify_option(code));
  return 1;
}

int identify_roms(DriverList, const char*, int code) {
  std::fprintf(stderr, "%s: the ROM identification is not available in this build\n",
               code == IDENT_VERDICT ? "-isknown" : "-romident");
  return 1;
}
