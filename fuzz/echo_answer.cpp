// Echo answers as a refresh collects them: parsed, and put into the device
// table of an engine that never opens a socket (answers are handed straight to
// its dispatcher, each from its own source address).
#include "FuzzInput.h"

#include "comm/Engine.h"

namespace {
class SilentReporter : public Reporter {
public:
    void showMessage(const QString&) override {}
    void showSocketWarning(const QString&) override {}
    void terminate() override {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::application();
    SilentReporter reporter;
    Engine engine(reporter);
    int answer = 0;
    for (const QByteArray& datagram : fuzz::fields(data, size, '\0')) {
        const reply::EchoAnswer echo = reply::parseEcho(datagram);
        fuzz::require(reply::macOfEcho(datagram) == echo.mac);
        const QString source = QStringLiteral("127.0.0.%1").arg(++answer % 256);
        engine.HandleReply(datagram, source, reply::Kind::Echo);
    }
    int filled = 0;
    while (filled < kSlotCount && engine.Devices[filled + 1].inUse())
        ++filled;
    fuzz::require(filled <= answer);
    fuzz::require(engine.ScanResult().size() <= filled);
    return 0;
}
