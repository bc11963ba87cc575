// The command line's words, one per line of the input, through the whole
// command line as the program runs it. Whatever the words say, nothing leaves
// this machine and nothing waits: the engine's addressing is replaced by one
// the system refuses to send to (port 0: every send fails at once, which ends
// the command as a socket failure does), every wait is zero, detect reads an
// empty in-memory system, and a simulated shop (in-process sockets) is never
// started.
#include "FuzzInput.h"

#include "cli/Cli.h"
#include "platform/MemorySystemSettings.h"

#include <QEvent>

namespace {
EngineSettings nowhere()
{
    EngineSettings settings;
    settings.replyTimeoutMs = 0;
    settings.discoveryWaitMs = 0;
    settings.routerPhaseWaitMs = 0;
    settings.closeWaitMs = 0;
    settings.assignSettleWaitMs = 0;
    settings.saveSettleWaitMs = 0;
    settings.broadcastAddress = QStringLiteral("127.0.0.1");
    settings.broadcastOnEveryInterface = false;
    settings.modulePort = 0;
    settings.checkerPort = 0;
    settings.initialCommandPort = settings.localCommandPort = settings.localCheckerPort = 0;
    return settings;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::application();
    QStringList words;
    for (const QByteArray& line : fuzz::fields(data, size)) {
        const QString word = QString::fromUtf8(line);
        if (word.startsWith(QLatin1String("--simulate")))
            return 0;
        words << word;
    }
    cli::Environment environment;
    environment.settings = nowhere();
    environment.systemSettings = [] { return std::make_unique<platform::MemorySystemSettings>(); };
    QString outText;
    QString errText;
    QTextStream out(&outText);
    QTextStream err(&errText);
    cli::runCli(words, out, err, environment);
    // The closed sockets are deleted later; there is no event loop to do it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
