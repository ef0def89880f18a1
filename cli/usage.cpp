#include "cli/usage.h"

namespace cli {

const char kUsage[] =
    "Usage: wavheader header FILE...\n"
    "       wavheader format FILE...\n"
    "       wavheader fix [--dry-run] FILE...\n"
    "       wavheader check FILE...\n"
    "       wavheader --help | --version\n";

const char kHelp[] =
    "Usage: wavheader header FILE...\n"
    "       wavheader format FILE...\n"
    "       wavheader fix [--dry-run] FILE...\n"
    "       wavheader check FILE...\n"
    "       wavheader --help | --version\n"
    "\n"
    "Lists the chunk layout of wave files and repairs their two size fields in place:\n"
    "the RIFF size at byte 4 and the size of the data chunk. The audio is not read\n"
    "(at most the file's last MiB, to find a tag list), so long recordings take no\n"
    "longer than short ones.\n"
    "\n"
    "Commands:\n"
    "  header     the RIFF, WAVE, \"fmt \", \"data\" and INFO list lines\n"
    "  format     where \"fmt \" lies and the first five fields of its format record\n"
    "  fix        writes both size fields, then prints FileSize, RIFF Size, RIFF Hexa,\n"
    "             Offset DATA, DATA Size, DATA Hexa and INFO CHUNK Size\n"
    "  check      \"FILE: ok\", or the size fields that fix would change\n"
    "\n"
    "Options:\n"
    "  --dry-run  with fix: print what fix would write, but open the file read-only\n"
    "             and write nothing\n"
    "  --         every argument after it is a file, even one that starts with '-'\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "header, format, check and fix --dry-run never write to a file.\n"
    "With more than one FILE, header, format and fix print \"==> FILE <==\" before\n"
    "each file's lines. A file that fails is reported on standard error as\n"
    "\"wavheader: FILE: MESSAGE\" and the other files are still processed.\n"
    "\n"
    "Exit status: 0 if all went well, 1 if check found a file that needs repair,\n"
    "2 if an error occurred.\n";

}  // namespace cli
