/*
 * Turns the engine's list of checkers into records for printing or saving, and describes the
 * columns they go in. ScanRecords() walks the list in order; for each checker scanRecord() takes
 * the read codes from valueReadsOf() and uses them both to choose between a value and null and to
 * name what was not read. The outcome comes from the same codes through searchOutcome(), and the
 * note is added last. Records and columns meet only through their key strings, so a key changed in
 * one must be changed in the other.
 */
#include "ScanRecords.h"

#include "Records.h"
#include "comm/Engine.h"
#include "comm/TibboProtocol.h"
#include "config/CheckerNotes.h"

#include <QJsonArray>

namespace report {

// There is no default case, so that a compiler can warn when a new state is left out. Reachable
// leaves the switch and gets the return at the end.
StateNames stateNames(CheckerRecord::State state)
{
    switch (state) {
    case CheckerRecord::State::NotReachable:
        return {QStringLiteral("not-reachable"), QStringLiteral("nieosiągalna")};
    case CheckerRecord::State::SettingsError:
        return {QStringLiteral("settings-error"), QStringLiteral("błędne ustawienia")};
    case CheckerRecord::State::PasswordProtected:
        return {QStringLiteral("password-protected"), QStringLiteral("chroniona hasłem")};
    case CheckerRecord::State::Reachable:
        break;
    }
    return {QStringLiteral("reachable"), QStringLiteral("dostępna")};
}

namespace {

// Which of a checker's values a complete search could not read, as the keys name them and in Polish.
struct Unread {
    QStringList keys;
    QStringList names;
};

// Every code but success counts as unread, kNotAsked too, unlike in searchCode(). After a window
// refresh a reachable checker with all its values shown still lists "mask" here, while its outcome
// is ok.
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

Record scanRecord(const Engine& engine, const CheckerRecord& checker)
{
    const ValueReads reads = valueReadsOf(engine, checker);
    Record record = checkerRecord(checker.ip, checker.mac);
    // The code decides, not the value: a successful read of an empty value is kept as an empty
    // string, and only a failed or skipped one becomes null.
    const auto readValue = [&](const char* key, int code, const QString& value) {
        if (code == tibbo::kSuccess)
            record.set(QString::fromLatin1(key), value);
        else
            record.setNothing(QString::fromLatin1(key));
    };
    readValue("server", reads.server, checker.server);
    readValue("router", reads.router, checker.router);
    // The mask comes with the reads, not from the checker as the other values do.
    readValue("mask", reads.mask, reads.netmask);
    readValue("type", reads.type, checker.type);
    const Unread unread = unreadOf(reads);
    const StateNames state = stateNames(checker.state);
    // The key stays one of the four fixed words, and only the text for people grows. A reachable
    // checker without its mask and type reads "dostępna, nie odczytano: maska, typ".
    record.set(QStringLiteral("state"), state.key,
               unread.keys.isEmpty()
                   ? state.text
                   : QStringLiteral("%1, nie odczytano: %2").arg(state.text, unread.names.join(", ")));
    // An empty array, not null, when everything was read. Its text for people is empty, as the
    // state's text already names these values.
    record.set(QStringLiteral("unread"), QJsonArray::fromStringList(unread.keys), QString());
    return setOutcome(record, searchOutcome(engine, checker));
}

} // namespace

QList<Record> ScanRecords(const Engine& engine, const config::CheckerNotes& notes)
{
    QList<Record> records;
    // The key is taken from NoteColumn() itself so the two cannot drift apart. A checker without a
    // note still gets the key, with an empty value.
    for (const CheckerRecord& checker : engine.ScanResult())
        records << scanRecord(engine, checker).set(NoteColumn().key, notes.note(checker.mac));
    return records;
}

// ScanColumns() leaves this column out although each record holds its value, so a caller that
// wants notes appends it.
Column NoteColumn()
{
    return {QStringLiteral("note"), QStringLiteral("Opis"),
            QStringLiteral("opis sprawdzarki na tym komputerze (np. \"Kasa 3\"); pusty, gdy go nie ma")};
}

// The order is what scripts reading by position depend on. The two MAC columns are split by index:
// mid(0, 1) puts "mac" before the type, and mid(1) puts "mac_hex" after the state. The message
// gets no heading here, since the state's text already tells people what was not read.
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

} // namespace report
