/*
 * Declares a Command whose run works through the Context it is given.
 */
#pragma once

#include "Command.h"

namespace cli {

class RepairCommand : public Command {
public:
    RepairCommand();
    int run(Context& context) const override;
};

} // namespace cli
