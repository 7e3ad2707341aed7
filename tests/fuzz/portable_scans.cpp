// The line and number scans built a second time, without their SSE2 paths,
// for fuzz_scans to hold against the product's: their sources, included in a
// namespace of their own with __SSE2__ undefined, so that the product code
// needs no switch of its own and both builds link into one program.
//
// What the sources include from outside the scans comes first, at file
// scope, so that it stays the product's one copy; the scans' own headers are
// then read inside the namespace. A header the sources begin to include that
// is not listed here ends up inside the namespace: a standard one fails to
// compile there, a product one whose functions are defined elsewhere fails
// to link, either way loudly.
#include <cstddef>
#include <cstdint>

#include "app/point_record.h"
#include "platform/compiler.h"
#include "platform/platform.h"
#include "scan_paths.h"
#include "text/little_endian.h"
#include "text/primitives.h"
#include "text/word_scan.h"

#undef __SSE2__

namespace portable {

#include "app/line_fields.cpp"
#include "text/line_scan.cpp"
#include "text/scan.cpp"

#include "scan_path_table.inc"

}  // namespace portable

const scan_paths::ScanPath scan_paths::PORTABLE = portable::SCAN_PATH;
