#pragma once

#include "Command.h"

namespace cli {

// What `scan` prints of each listed checker, and in which columns: also what
// the window saves of its list.
QList<Column> ScanColumns();
QList<Record> ScanRecords(const Engine& engine);

class ScanCommand : public Command {
public:
    ScanCommand();
    int run(Context& context) const override;
};

} // namespace cli
