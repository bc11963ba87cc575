#pragma once

#include <QFont>
#include <QStringList>

namespace controls {

// The windows were laid out for "MS Sans Serif"; where it is missing, the
// nearest faces of the same metrics keep the texts inside their controls.
inline QFont classicSansSerif(int points)
{
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("Arial"), QStringLiteral("DejaVu Sans")});
    font.setPointSize(points);
    return font;
}

} // namespace controls
