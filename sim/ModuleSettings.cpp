/*
 * Answers from one constant table which setting codes a simulated module knows, what value each
 * starts with and which new values it takes. factory() copies the table into a map, while
 * isKnown() and accepts() look a code up through findSetting(). accepts() then chooses its check
 * by the row's kind, so another setting of an existing kind needs only another row. The
 * dotted-number check is shared with the code that reads MACs and addresses.
 */
#include "ModuleSettings.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace sim {

namespace {

enum class ValueKind { Address, AddressOrEmpty, Number, Text };

// limit is read for Number and Text rows only; the two address kinds ignore it and carry 0.
struct SettingDefinition {
    std::string_view code;
    std::string_view factoryValue;
    ValueKind kind;
    int limit; // the largest number, or the longest text
};

// Public documents give no range for some codes; the limits here admit every
// value a shop's checkers are configured with and refuse the clearly wrong.
constexpr std::array kSettings{
    SettingDefinition{"DI", "0.0.0.1", ValueKind::Address, 0},
    SettingDefinition{"DP", "1001", ValueKind::Number, 65535},
    // A module without a router is configured with an empty gateway.
    SettingDefinition{"GI", "0.0.0.1", ValueKind::AddressOrEmpty, 0},
    SettingDefinition{"NM", "0.0.0.0", ValueKind::Address, 0},
    SettingDefinition{"RM", "0", ValueKind::Number, 2},
    SettingDefinition{"TP", "0", ValueKind::Number, 1},
    SettingDefinition{"CT", "5", ValueKind::Number, 255},
    SettingDefinition{"RC", "0", ValueKind::Number, 1},
    SettingDefinition{"SE", "0", ValueKind::Number, 2},
    SettingDefinition{"PW", "", ValueKind::Text, 8},
    SettingDefinition{"BR", "5", ValueKind::Number, 11},
    SettingDefinition{"PN", "1001", ValueKind::Number, 65535},
    SettingDefinition{"PR", "0", ValueKind::Number, 4},
    SettingDefinition{"BB", "1", ValueKind::Number, 1},
    SettingDefinition{"FC", "0", ValueKind::Number, 1},
    SettingDefinition{"MD", "1", ValueKind::Number, 255},
    SettingDefinition{"SA", "1", ValueKind::Number, 1},
    SettingDefinition{"F1", "0", ValueKind::Number, 1},
    SettingDefinition{"F2", "0", ValueKind::Number, 1},
    SettingDefinition{"F3", "0", ValueKind::Number, 1},
    SettingDefinition{"S1", "0", ValueKind::Number, 255},
    SettingDefinition{"U1", "0", ValueKind::Number, 1},
    SettingDefinition{"U2", "0", ValueKind::Number, 1},
    SettingDefinition{"U3", "0", ValueKind::Number, 1},
    SettingDefinition{"E1", "0", ValueKind::Number, 255},
};

// The whole code must match, case included. The pointer leads into the constant table, so it stays
// valid and is not the caller's to free.
const SettingDefinition* findSetting(const QByteArray& code)
{
    const std::string_view wanted(code.constData(), code.size());
    const auto it = std::find_if(kSettings.begin(), kSettings.end(),
                                 [&](const SettingDefinition& s) { return s.code == wanted; });
    return it == kSettings.end() ? nullptr : &*it;
}

bool isNumberUpTo(const QByteArray& text, int limit)
{
    // Five digits at most keep toInt() far from overflow: "99999" still reaches the limit check,
    // while "065535" is refused for its length.
    if (text.isEmpty() || text.size() > 5)
        return false;
    // Must come before toInt(), which would also read "-1", and that would pass as being below the
    // limit.
    if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    return text.toInt() <= limit;
}

} // namespace

bool isDottedBytes(const QByteArray& text, int count)
{
    const QList<QByteArray> parts = text.split('.');
    // split() keeps empty parts, so "1..2.3" has four of them and fails on the empty one. The cap
    // of three digits refuses "0001", which isNumberUpTo() alone would take.
    return parts.size() == count && std::all_of(parts.begin(), parts.end(), [](const QByteArray& part) {
               return part.size() <= 3 && isNumberUpTo(part, 255);
           });
}

namespace moduleSettings {

QMap<QByteArray, QByteArray> factory()
{
    QMap<QByteArray, QByteArray> values;
    for (const SettingDefinition& s : kSettings)
        values.insert(QByteArray(s.code.data(), s.code.size()),
                      QByteArray(s.factoryValue.data(), s.factoryValue.size()));
    return values;
}

bool isKnown(const QByteArray& code)
{
    return findSetting(code) != nullptr;
}

bool accepts(const QByteArray& code, const QByteArray& value)
{
    const SettingDefinition* setting = findSetting(code);
    if (!setting)
        return false;
    switch (setting->kind) {
    case ValueKind::Address:
        return isDottedIpv4(value);
    case ValueKind::AddressOrEmpty:
        return value.isEmpty() || isDottedIpv4(value);
    case ValueKind::Number:
        return isNumberUpTo(value, setting->limit);
    case ValueKind::Text:
        return value.size() <= setting->limit;
    }
    return false;
}

} // namespace moduleSettings

} // namespace sim
