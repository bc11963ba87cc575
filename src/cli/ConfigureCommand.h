/*
 * Declares the command that saves network settings to one checker or all.
 */
#pragma once

#include "Command.h"

namespace cli {

class ConfigureCommand : public Command {
public:
    ConfigureCommand();
    int run(Context& context) const override;
};

} // namespace cli
