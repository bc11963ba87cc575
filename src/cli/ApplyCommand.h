#pragma once

#include "Command.h"

namespace cli {

// Brings the shop to the state a file declares, changing only what differs.
class ApplyCommand : public Command {
public:
    ApplyCommand();
    int run(Context& context) const override;
};

} // namespace cli
