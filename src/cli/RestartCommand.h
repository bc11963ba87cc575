/*
 * Declares the command that restarts one checker's module or every reached one.
 */
#pragma once

#include "Command.h"

namespace cli {

class RestartCommand : public Command {
public:
    RestartCommand();
    int run(Context& context) const override;
};

} // namespace cli
