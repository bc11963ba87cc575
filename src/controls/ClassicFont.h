#pragma once

#include <QFont>
#include <QStringList>

namespace controls {

// The windows were laid out for "MS Sans Serif". Windows has it twice: as a
// bitmap face in a few sizes, which does not scale, and as the TrueType
// "Microsoft Sans Serif" of the same metrics, which is the one asked for.
// Where neither is, the nearest faces of the same metrics keep the texts
// inside their controls.
inline QFont classicSansSerif(int points)
{
    QFont font;
    font.setFamilies({QStringLiteral("Microsoft Sans Serif"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("Arial"), QStringLiteral("DejaVu Sans")});
    font.setPointSize(points);
    return font;
}

} // namespace controls
