/*
 * Declares the command that writes the shop report as a PDF.
 */
#pragma once

#include "Command.h"

namespace cli {

class ReportCommand : public Command {
public:
    ReportCommand();
    int run(Context& context) const override;
};

} // namespace cli
