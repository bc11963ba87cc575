/*
 * Declares a Command that is set up once and run const.
 */
#pragma once

#include "Command.h"

namespace cli {

class NoteCommand : public Command {
public:
    NoteCommand();
    int run(Context& context) const override;
};

} // namespace cli
