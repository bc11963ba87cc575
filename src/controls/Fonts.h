#pragma once

#include <QFont>

namespace controls {

// The windows were laid out for "MS Sans Serif"; where it is missing, the
// nearest sans-serif face of the machine stands in for it at the same size.
inline QFont sansSerif(int points)
{
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("Arial"), QStringLiteral("DejaVu Sans")});
    font.setPointSize(points);
    return font;
}

} // namespace controls
