// Shop state files as apply reads them: a file may come from anywhere.
#include "FuzzInput.h"

#include "config/ShopState.h"

#include <QSet>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const config::ReadShopState read = config::ParseShopState(fuzz::bytes(data, size));
    // Either a state or the reason there is none.
    fuzz::require(read.state.has_value() == read.refusal.isEmpty());
    if (!read.state)
        return 0;
    // What apply may rely on: something declared, at most so many checkers,
    // each MAC once, nothing a terminal would act on.
    const config::ShopState& state = *read.state;
    fuzz::require(!(state.all == config::DeclaredSettings{}) || !state.checkers.isEmpty());
    fuzz::require(state.checkers.size() <= config::kMaxBackupCheckers);
    QSet<QString> macs;
    const auto plain = [](const config::DeclaredSettings& settings) {
        for (const QString& text : {settings.ip, settings.server, settings.router, settings.mask}) {
            for (const QChar c : text)
                fuzz::require(c.isDigit() || c == QLatin1Char('.'));
        }
    };
    plain(state.all);
    fuzz::require(state.all.ip.isEmpty());
    for (const config::DeclaredChecker& checker : state.checkers) {
        fuzz::require(checker.mac.isEmpty() || !macs.contains(checker.mac));
        macs.insert(checker.mac);
        for (const QChar c : checker.mac)
            fuzz::require(c.isDigit() || c == QLatin1Char('.'));
        plain(checker.settings);
    }
    return 0;
}
