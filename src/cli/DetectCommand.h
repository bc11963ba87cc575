/*
 * Declares a Command whose constructor takes nothing and whose run is const.
 */
#pragma once

#include "Command.h"

namespace cli {

class DetectCommand : public Command {
public:
    DetectCommand();
    int run(Context& context) const override;
};

} // namespace cli
