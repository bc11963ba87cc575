/*
 * Turns command-line options and two environment variables into network settings, and can put a
 * simulated shop in place of the real network. The calls build on each other: addTo declares the
 * options, read checks them after parsing, and startSimulation creates the shop and adapts the
 * settings to it. The shop's state can be loaded from a file and written back by saveSimulation,
 * provided keepSimulationIn has named the file before the start. Failures are reported as false
 * with a Polish message through error, which must not be null.
 */
#include "LanOptions.h"

#include "SimulatedShop.h"
#include "comm/DeviceTable.h"
#include "platform/InetAddress.h"
#include "platform/SystemSettings.h"
#include "sim/Scenario.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <QCommandLineParser>

namespace {
const char* const kSimulate = "simulate";
const char* const kScenario = "scenario";
const char* const kCount = "count";
const char* const kBroadcast = "broadcast";
const char* const kModulePort = "module-port";
const char* const kCheckerPort = "checker-port";
const char* const kLocalPort = "local-port";
const char* const kLocalCheckerPort = "local-checker-port";

bool readPort(const QCommandLineParser& parser, const char* name, quint16& port, QString* error)
{
    // A missing option leaves port as it was, so the default already in the settings stands.
    if (!parser.isSet(QString::fromLatin1(name)))
        return true;
    bool ok = false;
    const QString text = parser.value(QString::fromLatin1(name));
    const uint value = text.toUInt(&ok);
    // The range test comes before the cast, which would turn 65536 into 0, a value with a meaning
    // of its own for the local ports.
    if (!ok || value > 65535) {
        *error = QStringLiteral("Nieprawidłowy numer portu --%1: %2").arg(QString::fromLatin1(name), text);
        return false;
    }
    port = static_cast<quint16>(value);
    return true;
}
} // namespace

LanOptions::LanOptions() = default;
LanOptions::~LanOptions() = default;

void LanOptions::addTo(QCommandLineParser& parser)
{
    parser.addOptions({
        {QString::fromLatin1(kSimulate),
         QStringLiteral(
             "Uruchom w programie symulowany sklep ze sprawdzarkami (w sieci 192.168.1.0/24, ten komputer "
             "192.168.1.2) i pracuj z nim.")},
        {QString::fromLatin1(kScenario),
         QStringLiteral("Z --simulate: sprawdzarki z tego scenariusza JSON zamiast sklepu demonstracyjnego."),
         QStringLiteral("plik")},
        {QString::fromLatin1(kCount), QStringLiteral("Z --simulate: zwykły sklep z n sprawdzarkami."),
         QStringLiteral("n")},
        {QString::fromLatin1(kBroadcast),
         QStringLiteral("Adres rozgłoszeniowy wyszukiwania (domyślnie 255.255.255.255 przez każdy "
                        "interfejs sieciowy; podany adres jest wysyłany zgodnie z tablicą routingu)."),
         QStringLiteral("adres")},
        {QString::fromLatin1(kModulePort), QStringLiteral("Port rozkazów modułów (domyślnie 65535)."),
         QStringLiteral("port")},
        {QString::fromLatin1(kCheckerPort), QStringLiteral("Port ramek sprawdzarek (domyślnie 1001)."),
         QStringLiteral("port")},
        {QString::fromLatin1(kLocalPort),
         QStringLiteral("Lokalny port gniazda rozkazów (domyślnie 1153; 0 wybiera wolny)."),
         QStringLiteral("port")},
        {QString::fromLatin1(kLocalCheckerPort),
         QStringLiteral("Lokalny port gniazda sprawdzarek (domyślnie 1001; 0 wybiera wolny)."),
         QStringLiteral("port")},
    });
}

namespace {
// How many backups, or how many days of them, are kept: from the environment, where one is set.
bool readBackupLimit(const char* variable, int& into, QString* error)
{
    // An unset variable keeps the default in into. One that is set but empty is not a number and
    // is refused, just like 0 or -3.
    if (!qEnvironmentVariableIsSet(variable))
        return true;
    bool ok = false;
    const int value = qEnvironmentVariable(variable).toInt(&ok);
    if (!ok || value < 1) {
        *error = QStringLiteral("Nieprawidłowa wartość zmiennej %1: podaj liczbę od 1 wzwyż")
                     .arg(QString::fromLatin1(variable));
        return false;
    }
    into = value;
    return true;
}
} // namespace

bool LanOptions::read(const QCommandLineParser& parser, QString* error)
{
    m_simulate = parser.isSet(QString::fromLatin1(kSimulate));
    // Without the option this is an empty string, which the later checks read as no scenario.
    m_scenario = parser.value(QString::fromLatin1(kScenario));
    if (parser.isSet(QString::fromLatin1(kCount))) {
        bool ok = false;
        m_count = parser.value(QString::fromLatin1(kCount)).toInt(&ok);
        // The limit follows kSlotCount, but the 254 in the message is fixed text, so changing one
        // means changing the other.
        if (!ok || m_count < 1 || m_count > kSlotCount - 1) {
            *error = QStringLiteral("--count: liczba sprawdzarek od 1 do 254");
            return false;
        }
    }
    if ((!m_scenario.isEmpty() || m_count > 0) && !m_simulate) {
        *error = QStringLiteral("--scenario i --count działają tylko z --simulate");
        return false;
    }
    if (parser.isSet(QString::fromLatin1(kBroadcast))) {
        const QString address = parser.value(QString::fromLatin1(kBroadcast));
        // The all-ones address is compared as text because the result of inetAddr for it cannot be
        // told from the failure value.
        if (platform::inetAddr(address) == platform::kAddressNone &&
            address != QLatin1String("255.255.255.255")) {
            *error = QStringLiteral("Nieprawidłowy adres --broadcast: %1").arg(address);
            return false;
        }
        // The technician named one address: exactly that one, however many interfaces there are.
        m_settings.broadcastAddress = address;
        m_settings.broadcastOnEveryInterface = false;
    }
    // The chain stops at the first failure, so error describes that one. Values read before it are
    // already in m_settings, which should therefore not be used after a false result.
    return readBackupLimit("CHECKERCONF_BACKUPS_KEPT", m_settings.backupsKept, error) &&
           readBackupLimit("CHECKERCONF_BACKUP_DAYS", m_settings.backupDaysKept, error) &&
           readPort(parser, kModulePort, m_settings.modulePort, error) &&
           readPort(parser, kCheckerPort, m_settings.checkerPort, error) &&
           readPort(parser, kLocalPort, m_settings.localCommandPort, error) &&
           readPort(parser, kLocalCheckerPort, m_settings.localCheckerPort, error);
}

bool LanOptions::startSimulation(QObject* parent, QString* error)
{
    // Succeeds without creating m_shop, which saveSimulation and systemSettings take to mean that
    // there is no simulation.
    if (!m_simulate)
        return true;
    QList<sim::CheckerConfig> checkers;
    // The first source that applies wins: scenario, count, saved state, then the demo shop. If
    // both --scenario and --count are given, the scenario is used.
    if (!m_scenario.isEmpty()) {
        checkers = sim::loadScenario(m_scenario, error);
        if (checkers.isEmpty())
            return false;
    } else if (m_count > 0) {
        checkers = sim::plainShop(m_count, SimulatedShop::kFirstChecker);
    } else if (!m_statePath.isEmpty() && !m_reset && QFileInfo::exists(m_statePath)) {
        // An unreadable state stops the start and does not fall back to the demo shop. The
        // loader's own reason in why is replaced by a message naming the file and --reset, which
        // skips this branch.
        QString why;
        checkers = sim::loadScenario(m_statePath, &why);
        if (checkers.isEmpty()) {
            *error = QStringLiteral("Nie można odczytać stanu sklepu demonstracyjnego z pliku %1. Aby zacząć "
                                    "od nowa, dodaj --reset.")
                         .arg(QDir::toNativeSeparators(m_statePath));
            return false;
        }
    } else {
        checkers = sim::demoShop(SimulatedShop::kFirstChecker);
    }
    m_shop = new SimulatedShop(checkers, parent);
    if (!m_shop->start(error))
        return false;
    // The shop receives the settings made by read and returns the ones to use, so read must come
    // first, and a copy taken before this point is out of date.
    m_settings = m_shop->settings(m_settings);
    return true;
}

void LanOptions::keepSimulationIn(const QString& path, bool reset)
{
    // Nothing is read or written here. With an empty path, startSimulation loads no state and
    // saveSimulation writes none.
    m_statePath = path;
    m_reset = reset;
}

QString LanOptions::demoShopStatePath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("checkerconf/sklep-demonstracyjny.json"));
}

bool LanOptions::saveSimulation(QString* error) const
{
    // Only a shop from the saved state or the demo is kept. In the other cases there is nothing to
    // write, and that counts as success.
    if (!m_shop || m_statePath.isEmpty() || !m_scenario.isEmpty() || m_count > 0)
        return true;
    const QList<sim::CheckerConfig> state = m_shop->state();
    // A password the technician gave a module is never written down; the
    // demo's own, printed in its documentation, are no secret.
    for (const sim::CheckerConfig& checker : state) {
        // All checkers are examined before anything is written, so a single new password keeps the
        // whole shop from being saved. An empty password passes.
        if (!checker.password.isEmpty() && checker.password != sim::kDemoShopPassword &&
            checker.password != sim::kDemoShopSecondPassword) {
            // The state from an earlier run goes too; otherwise the next start would load it
            // instead of beginning afresh as the message says.
            QFile::remove(m_statePath);
            *error =
                QStringLiteral("Stanu sklepu demonstracyjnego nie zapisano: moduł %1 ma nowe hasło, a "
                               "hasła nie są zapisywane. Następne uruchomienie z --simulate zacznie od nowa.")
                    .arg(checker.mac);
            return false;
        }
    }
    // QSaveFile does not create missing directories. If mkpath fails, the open below fails and
    // reports it.
    QDir().mkpath(QFileInfo(m_statePath).path());
    QSaveFile file(m_statePath);
    // QSaveFile writes to a temporary file and replaces the old one in commit, so a failure at any
    // step leaves the earlier state whole. write returns -1 on error, hence the comparison with 0.
    if (file.open(QIODevice::WriteOnly) && file.write(sim::scenarioJson(state)) >= 0 && file.flush() &&
        file.commit())
        return true;
    *error = QStringLiteral("Nie można zapisać stanu sklepu demonstracyjnego w pliku %1.")
                 .arg(QDir::toNativeSeparators(m_statePath));
    return false;
}

std::function<std::unique_ptr<platform::SystemSettings>()> LanOptions::systemSettings() const
{
    // Without a shop the result is an empty std::function, which must be tested before it is
    // called. Otherwise the function uses the shop each time it is called, so the shop must still
    // exist then.
    if (!m_shop)
        return {};
    return [shop = m_shop] { return shop->systemSettings(); };
}
