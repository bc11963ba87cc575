#pragma once

#include <QString>

#include <optional>

namespace config {

// A MAC as the technician may type it: six decimal numbers of 0 to 255 with
// dots (as the modules give it), or six pairs of hex digits with colons or
// dashes (as the sticker on a device prints it). Returns the modules' own
// form, without leading zeros; nothing for any other text.
std::optional<QString> parseMac(const QString& text);

// The sticker's form of a MAC in the modules' form: 00:24:77:0A:0A:14.
// Nothing when the text is not six decimal numbers of 0 to 255.
std::optional<QString> colonHexMac(const QString& dotted);

} // namespace config
