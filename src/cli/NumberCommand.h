/*
 * Declares a Command whose work is all in run.
 */
#pragma once

#include "Command.h"

namespace cli {

class NumberCommand : public Command {
public:
    NumberCommand();
    int run(Context& context) const override;
};

} // namespace cli
