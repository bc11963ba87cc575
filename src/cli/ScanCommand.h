/*
 * Declares the command that lists the checkers a search finds.
 */
#pragma once

#include "Command.h"

namespace cli {

class ScanCommand : public Command {
public:
    ScanCommand();
    int run(Context& context) const override;
};

} // namespace cli
