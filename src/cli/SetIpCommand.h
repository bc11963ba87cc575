/*
 * Declares the command that gives a checker a new address by MAC.
 */
#pragma once

#include "Command.h"

namespace cli {

class SetIpCommand : public Command {
public:
    SetIpCommand();
    int run(Context& context) const override;
};

} // namespace cli
