// Scenario files as the simulator reads them.
#include "FuzzInput.h"

#include "sim/Scenario.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    QString error;
    const QList<sim::CheckerConfig> checkers = sim::parseScenario(fuzz::bytes(data, size), &error);
    // Either a shop or the reason there is none.
    fuzz::require(checkers.isEmpty() != error.isEmpty());
    return 0;
}
