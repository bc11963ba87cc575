// A module's or a checker's datagram, judged as the answer to each kind of exchange.
#include "FuzzInput.h"

#include "comm/ReplyJudge.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    // The first byte picks the exchange and the rest is the datagram. The remainder plus one lies
    // in 1 to 5, so a byte of 7 gives kind 3. A one-byte input leaves an empty datagram, which
    // must be ignored whatever the kind.
    const auto kind = static_cast<reply::Kind>(data[0] % 5 + 1);
    const QByteArray reply = fuzz::bytes(data + 1, size - 1);
    const reply::Judgement judgement = reply::judge(reply, kind);
    using Action = reply::Judgement::Action;
    if (reply.isEmpty())
        fuzz::require(judgement.action == Action::Ignore);
    if (judgement.action == Action::FillSlot)
        fuzz::require(kind == reply::Kind::Echo && reply.startsWith('A'));
    if (judgement.action == Action::AcknowledgeThenSettle) {
        fuzz::require(kind == reply::Kind::CheckerType);
        fuzz::require(judgement.acknowledgement.size() == 4);
    }
    return 0;
}
