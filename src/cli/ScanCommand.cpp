#include "ScanCommand.h"

#include "Records.h"
#include "comm/Engine.h"
#include "comm/TibboProtocol.h"

#include <QDateTime>
#include <QJsonArray>
#include <QSysInfo>

#include <cstdlib>

namespace cli {

namespace {

// Which of a checker's values a complete search could not read, as the keys name them and in Polish.
struct Unread {
    QStringList keys;
    QStringList names;
};

Unread unreadOf(const ValueReads& reads)
{
    Unread unread;
    const auto note = [&](int code, const char* key, const char* name) {
        if (code != tibbo::kSuccess) {
            unread.keys << QString::fromLatin1(key);
            unread.names << QString::fromUtf8(name);
        }
    };
    note(reads.server, "server", "serwer");
    note(reads.router, "router", "router");
    note(reads.mask, "mask", "maska");
    note(reads.type, "type", "typ");
    return unread;
}

struct StateNames {
    QString key;
    QString text;
};

StateNames namesOf(CheckerRecord::State state)
{
    switch (state) {
    case CheckerRecord::State::NotReachable:
        return {QStringLiteral("not-reachable"), QStringLiteral("niedostępna")};
    case CheckerRecord::State::SettingsError:
        return {QStringLiteral("settings-error"), QStringLiteral("błędne ustawienia")};
    case CheckerRecord::State::PasswordProtected:
        return {QStringLiteral("password-protected"), QStringLiteral("chroniona hasłem")};
    case CheckerRecord::State::Reachable:
        break;
    }
    return {QStringLiteral("reachable"), QStringLiteral("dostępna")};
}

Record scanRecord(const Engine& engine, const CheckerRecord& checker)
{
    const ValueReads reads = valueReadsOf(engine, checker);
    Record record = checkerRecord(checker.ip, checker.mac);
    const auto readValue = [&](const char* key, int code, const QString& value) {
        if (code == tibbo::kSuccess)
            record.set(QString::fromLatin1(key), value);
        else
            record.setNothing(QString::fromLatin1(key));
    };
    readValue("server", reads.server, checker.server);
    readValue("router", reads.router, checker.router);
    readValue("mask", reads.mask, reads.netmask);
    readValue("type", reads.type, checker.type);
    const Unread unread = unreadOf(reads);
    const StateNames state = namesOf(checker.state);
    record.set(QStringLiteral("state"), state.key,
               unread.keys.isEmpty()
                   ? state.text
                   : QStringLiteral("%1, nie odczytano: %2").arg(state.text, unread.names.join(", ")));
    record.set(QStringLiteral("unread"), QJsonArray::fromStringList(unread.keys), QString());
    return setOutcome(record, searchOutcome(engine, checker));
}

// ISO 8601 with the local offset even where it is zero ("+00:00"): Qt
// writes a local time with no offset and one at UTC with "Z".
QString isoTimeWithOffset(const QDateTime& local)
{
    const int offset = local.offsetFromUtc();
    const int minutes = std::abs(offset) / 60;
    return local.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")) +
           QStringLiteral("%1%2:%3")
               .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
               .arg(minutes / 60, 2, 10, QLatin1Char('0'))
               .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

QList<Record> ScanRecords(const Engine& engine)
{
    QList<Record> records;
    for (const CheckerRecord& checker : engine.ScanResult())
        records << scanRecord(engine, checker);
    return records;
}

QList<Column> ScanColumns()
{
    return QList<Column>{ipColumn(QStringLiteral("adres, z którego sprawdzarka odpowiedziała")),
                         {QStringLiteral("server"), QStringLiteral("IP serwera"),
                          QStringLiteral("IP serwera sprawdzarek (GDI); null, gdy nie odczytano")},
                         {QStringLiteral("router"), QStringLiteral("IP routera"),
                          QStringLiteral("IP routera (GGI); null, gdy nie odczytano")}} +
           macColumns().mid(0, 1) +
           QList<Column>{
               {QStringLiteral("type"), QStringLiteral("Typ sprawdzarki"),
                QStringLiteral("typ, np. \"KR/KS/KT\" (\"????\": typ nieznany); null, gdy "
                               "sprawdzarka nie odpowiedziała")},
               {QStringLiteral("state"), QStringLiteral("Stan"),
                QStringLiteral("reachable, not-reachable, settings-error albo password-protected")}} +
           macColumns().mid(1) +
           QList<Column>{{QStringLiteral("mask"), QString(),
                          QStringLiteral("maska podsieci (GNM); null, gdy nie odczytano")},
                         {QStringLiteral("unread"), QString(),
                          QStringLiteral("lista nieodczytanych wartości: server, router, mask, type (w CSV "
                                         "rozdzielone spacją)")}} +
           outcomeColumns(QStringLiteral("ok, albo przyczyna pierwszej nieodczytanej wartości (unreachable, "
                                         "denied, ...), albo shared-address"),
                          false);
}

ScanCommand::ScanCommand()
{
    name = QStringLiteral("scan");
    synopsis = QStringLiteral("scan");
    summary = QStringLiteral("wyszukaj sprawdzarki i wypisz je");
    description = QStringLiteral(
        "Wyszukuje sprawdzarki i wypisuje je w kolejności listy okna programu: IP, serwer, "
        "router, MAC, typ i stan. Każdą sprawdzarkę, która odpowie, pyta o wszystkie wartości, "
        "cokolwiek robią inne: milcząca sprawdzarka kosztuje tylko własne oczekiwanie. Niczego "
        "nie zmienia.");
    // A fleet's inventories are put together from many shops: each record names its computer and time.
    columns = ScanColumns() +
              QList<Column>{{QStringLiteral("host"), QString(),
                             QStringLiteral("nazwa tego komputera (komputera sklepu), który wyszukiwał")},
                            {QStringLiteral("time"), QString(),
                             QStringLiteral("czas wyszukiwania, ISO 8601 z przesunięciem strefy "
                                            "(2026-12-18T09:30:00+01:00)")}};
}

int ScanCommand::run(Context& context) const
{
    if (!context.discover())
        return context.ended();
    QList<Record> records = ScanRecords(context.engine());
    const QString time = isoTimeWithOffset(QDateTime::currentDateTime());
    for (Record& record : records)
        record.set(QStringLiteral("host"), QSysInfo::machineHostName()).set(QStringLiteral("time"), time);
    context.print(records);
    if (context.format() == Format::Table)
        context.out() << QStringLiteral("Sprawdzarek: %1").arg(records.size()) << Qt::endl;
    if (records.isEmpty())
        context.hintNoChecker();
    return 0;
}

} // namespace cli
