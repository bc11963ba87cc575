#pragma once

#include "CheckerConfig.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace sim {

// A shop described in JSON (the format is described with the simulated LAN's
// documentation). On any mistake the result is empty and *error says where.
QList<CheckerConfig> loadScenario(const QString& path, QString* error);
QList<CheckerConfig> parseScenario(const QByteArray& json, QString* error);
// The JSON that parseScenario reads back as these checkers.
QByteArray scenarioJson(const QList<CheckerConfig>& checkers);

// count two-line checkers with distinct MACs at consecutive addresses.
QList<CheckerConfig> plainShop(int count, const QString& firstAddress = QStringLiteral("127.0.0.2"));
// A mixed shop to try the tool with: two-line checkers, a mode-capable one in
// each mode, one with erroneous settings, one silent on frames, two that
// share an address, one protected by kDemoShopPassword, one by
// kDemoShopSecondPassword, and one switched off after it answered the search.
inline constexpr char kDemoShopPassword[] = "sklep24";
inline constexpr char kDemoShopSecondPassword[] = "kasa2026";
QList<CheckerConfig> demoShop(const QString& firstAddress = QStringLiteral("127.0.0.2"));

// count host addresses from first upwards, leaving out those ending in .0 or
// .255 so that none looks like a network or broadcast address.
QStringList consecutiveAddresses(const QString& first, int count);

} // namespace sim
