#pragma once

#include "report/Records.h"

namespace config {
struct AssignmentOutcome;
}

namespace cli {

class Context;

// The records of a re-addressing and the code it ends with. `listed`: the
// changes follow the list of a search, whose checkers after the last change
// were not tried. `planned`: nothing was sent (--dry-run), the changes are
// what would have been sent.
int printChanges(Context& context, config::AssignmentOutcome outcome, bool listed, bool planned = false);

// The one checker a command reached at `ip`, and the code it ended with; its
// MAC is known only where a search found it.
int printOne(Context& context, const QString& ip, int code, const QString& mac = QString());

} // namespace cli
