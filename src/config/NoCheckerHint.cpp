#include "NoCheckerHint.h"

namespace config {

QString NoCheckerHint()
{
    QString hint = QStringLiteral("Sprawdź kabel sieciowy i interfejs sieciowy tego komputera: czy jest "
                                  "włączony i czy ma adres w sieci sprawdzarek.");
#ifdef Q_OS_WIN
    hint += QStringLiteral(" Sprawdź też, czy Zapora systemu Windows przepuszcza do tego programu "
                           "przychodzące pakiety UDP.");
#endif
    return hint;
}

} // namespace config
