#include "NoCheckerHint.h"

namespace config {

// Short enough to stand whole beside the window's own "none found" line at the
// width the window opens with, firewall included: the status line is one line.
QString NoCheckerHint()
{
#ifdef Q_OS_WIN
    return QStringLiteral("Sprawdź kabel, interfejs sieciowy tego komputera i zaporę Windows "
                          "(przychodzący ruch UDP).");
#else
    return QStringLiteral("Sprawdź kabel i interfejs sieciowy tego komputera.");
#endif
}

} // namespace config
