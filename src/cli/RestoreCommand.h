#pragma once

#include "Command.h"

namespace cli {

class RestoreCommand : public Command {
public:
    RestoreCommand();
    int run(Context& context) const override;
};

} // namespace cli
