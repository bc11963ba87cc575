/*
 * Turns a JSON file into the declared state of a shop's checkers and brings the checkers to it.
 * Parsing is all or nothing: one bad field or record refuses the whole file with its reason, and a
 * settings backup is taken as a state too. Applying merges each checker's own values with those
 * declared for all, passes the result to RestoreFromBackup in the shape of a backup, and pairs its
 * answers with the checkers by position. Notes go into this computer's store after the restore.
 * The device table must hold the last search.
 */
#include "ShopState.h"

#include "AddressRules.h"
#include "CheckerNotes.h"
#include "CheckerStates.h"
#include "FileErrors.h"
#include "MacForms.h"
#include "comm/Engine.h"
#include "comm/TibboProtocol.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <algorithm>
#include <array>
#include <set>
#include <utility>

namespace config {

namespace {

const QString kNotAState = QStringLiteral("To nie jest plik stanu sklepu ani kopii ustawień sprawdzarek.");
const QString kCutShort = QStringLiteral("Plik stanu sklepu jest niekompletny (uszkodzony albo urwany).");

// Pairs each JSON key with the member it fills, so one loop reads the four addresses under the
// same rule.
constexpr std::array kAddressFields{
    std::pair{"ip", &DeclaredSettings::ip},
    std::pair{"server", &DeclaredSettings::server},
    std::pair{"router", &DeclaredSettings::router},
    std::pair{"mask", &DeclaredSettings::mask},
};

ReadShopState refused(const QString& text)
{
    return ReadShopState{std::nullopt, text};
}

bool notGiven(const QJsonValue& value)
{
    return value.isNull() || value.isUndefined();
}

// Why a part of the file declares nothing the program can take, or nothing.
// Only the keys in `known` are taken; the reason names none of the file's own.
std::optional<QString> readSettings(const QJsonObject& object, const QStringList& known,
                                    DeclaredSettings& into)
{
    // An unknown key refuses the file instead of being skipped, so a misspelt "servr" cannot pass
    // as a setting left out. "mac" is let through for both callers: the checker records need it,
    // and the part for all refuses it itself.
    for (auto field = object.begin(); field != object.end(); ++field) {
        if (!known.contains(field.key()) && field.key() != QLatin1String("mac"))
            return QStringLiteral("pole, którego program nie zna");
    }
    for (const auto& [key, member] : kAddressFields) {
        const QJsonValue value = object.value(QLatin1String(key));
        // A null is the same as a missing key: nothing is declared and the member stays empty.
        if (!known.contains(QLatin1String(key)) || notGiven(value))
            continue;
        // Read as octal by the platform, "192.168.1.024" would be .20: no other form is taken.
        if (!value.isString() || !IsDottedQuad(value.toString()))
            return QStringLiteral("%1 nie jako cztery liczby dziesiętne").arg(QLatin1String(key));
        into.*member = value.toString();
    }
    const QJsonValue mode = object.value(QStringLiteral("mode"));
    if (known.contains(QStringLiteral("mode")) && !notGiven(mode)) {
        // Only the two exact texts are taken. "2-line" stores false, which is a declared mode and
        // differs from the unset value of a file that names none.
        if (mode == QJsonValue(QStringLiteral("3-line")))
            into.threeLineMode = true;
        else if (mode == QJsonValue(QStringLiteral("2-line")))
            into.threeLineMode = false;
        else
            return QStringLiteral("tryb inny niż 3-line albo 2-line");
    }
    const QJsonValue note = object.value(QStringLiteral("note"));
    if (known.contains(QStringLiteral("note")) && !notGiven(note)) {
        if (!note.isString())
            return QStringLiteral("opis nie jako tekst");
        if (const std::optional<QString> refusal = NoteRefusal(note.toString()))
            return *refusal;
        into.note = KeptNote(note.toString());
    }
    return std::nullopt;
}

ReadShopState fromBackup(const QByteArray& json)
{
    const ReadBackup read = ParseBackup(json);
    // The reason is the backup reader's own, passed on as it is.
    if (!read.backup)
        return refused(read.refusal);
    return ReadShopState{ShopStateOf(*read.backup), QString()};
}

ReadShopState parseState(const QJsonObject& object)
{
    const QJsonValue version = object.value(QStringLiteral("version"));
    // toInt gives its default, 0, for a version that is missing, a text or not a whole number, so
    // these are refused like any other unknown version. The message then shows "?" unless the
    // value was a number.
    if (version.toInt(0) != kShopStateVersion)
        return refused(
            QStringLiteral("Nieznana wersja pliku stanu sklepu: %1 (program zna wersję %2).")
                .arg(version.isDouble() ? QString::number(version.toDouble()) : QStringLiteral("?"))
                .arg(kShopStateVersion));
    for (auto field = object.begin(); field != object.end(); ++field) {
        if (!QStringList{QStringLiteral("format"), QStringLiteral("version"), QStringLiteral("all"),
                         QStringLiteral("checkers")}
                 .contains(field.key()))
            return refused(QStringLiteral("Plik stanu sklepu zawiera pole, którego program nie zna."));
    }
    ShopState state;
    const QJsonValue all = object.value(QStringLiteral("all"));
    if (!notGiven(all)) {
        // Each step below runs only while no reason has been found, so the first one is reported.
        std::optional<QString> why =
            all.isObject() ? std::nullopt : std::optional(QStringLiteral("to nie obiekt"));
        if (!why)
            why = readSettings(all.toObject(),
                               {QStringLiteral("server"), QStringLiteral("router"), QStringLiteral("mask"),
                                QStringLiteral("mode")},
                               state.all);
        // readSettings accepts "mac" everywhere, but a part meant for every checker cannot name
        // one.
        if (!why && all.toObject().contains(QStringLiteral("mac")))
            why = QStringLiteral("pole, którego program nie zna");
        if (why)
            return refused(QStringLiteral("Plik stanu sklepu zawiera błędną część all: %1.").arg(*why));
    }
    const QJsonValue list = object.value(QStringLiteral("checkers"));
    // A missing or null list is allowed and becomes an empty array below; the file may declare
    // values for all alone.
    if (!notGiven(list) && !list.isArray())
        return refused(QStringLiteral("Plik stanu sklepu zawiera błędną część checkers: to nie lista."));
    const QJsonArray checkers = list.toArray();
    if (checkers.size() > kMaxBackupCheckers)
        return refused(QStringLiteral("Plik stanu sklepu wymienia %1 sprawdzarek, a może ich wymienić "
                                      "najwyżej %2 (sieć sklepu ma ich najwyżej 254).")
                           .arg(checkers.size())
                           .arg(kMaxBackupCheckers));
    std::set<QString> macs;
    for (const QJsonValue& value : checkers) {
        // The number counts from 1 and is that of the record being read: each earlier one was
        // added or ended the parse. With two already taken, the bad one is nr 3.
        const auto bad = [&](const QString& why) {
            return refused(QStringLiteral("Plik stanu sklepu zawiera błędny zapis sprawdzarki (nr %1): %2.")
                               .arg(state.checkers.size() + 1)
                               .arg(why));
        };
        if (!value.isObject())
            return bad(QStringLiteral("to nie obiekt"));
        const QJsonObject record = value.toObject();
        // A MAC that is not a text ends as no MAC, with the same message as one in the wrong form.
        const std::optional<QString> mac = record.value(QStringLiteral("mac")).isString()
                                               ? parseMac(record.value(QStringLiteral("mac")).toString())
                                               : std::nullopt;
        if (!mac)
            return bad(QStringLiteral("brak MAC albo MAC w innej postaci niż 0.36.119.10.10.20 lub "
                                      "00:24:77:0A:0A:14"));
        DeclaredChecker checker{*mac, {}};
        if (const std::optional<QString> why =
                readSettings(record,
                             {QStringLiteral("ip"), QStringLiteral("server"), QStringLiteral("router"),
                              QStringLiteral("mask"), QStringLiteral("mode"), QStringLiteral("note")},
                             checker.settings))
            return bad(*why);
        // Two records of one checker would declare two states of it.
        if (!macs.insert(checker.mac).second)
            return refused(QStringLiteral("Plik stanu sklepu wymienia sprawdzarkę o MAC %1 więcej niż raz.")
                               .arg(checker.mac));
        state.checkers << checker;
    }
    // A record with only a MAC is enough to pass here, while an empty "all" without any record is
    // not.
    if (state.all == DeclaredSettings{} && state.checkers.isEmpty())
        return refused(QStringLiteral("Plik stanu sklepu niczego nie deklaruje."));
    return ReadShopState{state, QString()};
}

} // namespace

ReadShopState ParseShopState(const QByteArray& json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError) {
        // A file of ours that was cut short still begins with its marker.
        if (json.contains(kShopStateFormat.toUtf8()))
            return refused(kCutShort);
        if (json.contains(kBackupFormat.toUtf8()))
            return fromBackup(json);
        return refused(kNotAState);
    }
    const QString format = document.object().value(QStringLiteral("format")).toString();
    if (format == kBackupFormat)
        return fromBackup(json);
    if (format != kShopStateFormat)
        return refused(kNotAState);
    return parseState(document.object());
}

ReadShopState ReadShopStateFile(const QString& path)
{
    QString why;
    // The size limit is the one for backups, since the file may be one.
    const std::optional<QByteArray> json = ReadWholeFile(path, kMaxBackupBytes, &why);
    if (!json)
        return refused(QStringLiteral("Nie można odczytać pliku stanu sklepu %1: %2.")
                           .arg(QDir::toNativeSeparators(path), why));
    return ParseShopState(*json);
}

ShopState ShopStateOf(const Backup& backup)
{
    // The part for all stays empty, so a backup used as a state touches no checker it does not
    // list.
    ShopState state;
    for (const CheckerState& saved : backup.checkers) {
        // Only a mode-capable checker declares its mode. A mode declared for a two-line one would
        // make ApplyShopState refuse that checker.
        const bool withMode = saved.kind == CheckerKind::ModeCapable;
        state.checkers << DeclaredChecker{saved.mac,
                                          {saved.ip, saved.server, saved.router, saved.mask,
                                           withMode ? saved.threeLineMode : std::nullopt,
                                           saved.note.isEmpty() ? std::nullopt : std::optional(saved.note)}};
    }
    return state;
}

bool ApplyOutcome::changed() const
{
    return std::any_of(checkers.begin(), checkers.end(), [](const CheckerApply& c) { return c.changed; });
}

namespace {

// The listing of the checker with that MAC: of two, the one that answered.
std::optional<NumerIP> listingOf(const QList<NumerIP>& listed, const QString& mac)
{
    std::optional<NumerIP> found;
    for (const NumerIP& checker : listed) {
        // The first match is taken and a later one replaces it only if reachable. Unreachable then
        // reachable gives the second; reachable then unreachable keeps the first. An empty MAC
        // matches nothing, so modules whose MAC was not read are not mixed up.
        if (!mac.isEmpty() && checker.MAC == mac && (!found || checker.Reachable))
            found = checker;
    }
    return found;
}

// What the checkers of a state are: those it names, in its order, then, when
// it declares anything for all, every other one the search listed.
QStringList macsOf(const ShopState& state, const QList<NumerIP>& listed)
{
    QStringList macs;
    // A named checker stays in even when the search did not list it, so that it gets a result and
    // its note can still be kept.
    for (const DeclaredChecker& checker : state.checkers)
        macs << checker.mac;
    if (state.all == DeclaredSettings{})
        return macs;
    for (const NumerIP& checker : listed) {
        // The containment test drops checkers already named and the second listing of a MAC that
        // appears twice.
        if (!checker.MAC.isEmpty() && !macs.contains(checker.MAC))
            macs << checker.MAC;
    }
    return macs;
}

DeclaredSettings declaredFor(const ShopState& state, const QString& mac, const CheckerState& before)
{
    DeclaredSettings own;
    for (const DeclaredChecker& checker : state.checkers) {
        if (checker.mac == mac)
            own = checker.settings;
    }
    const auto either = [](const QString& own, const QString& all) { return own.isEmpty() ? all : own; };
    DeclaredSettings declared{own.ip,
                              either(own.server, state.all.server),
                              either(own.router, state.all.router),
                              either(own.mask, state.all.mask),
                              own.threeLineMode,
                              own.note};
    // Every checker's mode goes to those that have modes; the others have none to set.
    if (!declared.threeLineMode && before.kind == CheckerKind::ModeCapable)
        declared.threeLineMode = state.all.threeLineMode;
    return declared;
}

CheckerState stateOf(const QString& mac, const DeclaredSettings& declared)
{
    // An empty address means not declared. The kind is set only along with a mode; otherwise the
    // caller fills it from the checker as found.
    CheckerState state;
    state.mac = mac;
    state.ip = declared.ip;
    state.server = declared.server;
    state.router = declared.router;
    state.mask = declared.mask;
    if (declared.threeLineMode) {
        state.kind = CheckerKind::ModeCapable;
        state.threeLineMode = declared.threeLineMode;
    }
    state.note = declared.note.value_or(QString());
    return state;
}

// `before` with every declared value in place.
CheckerState overlaid(CheckerState before, const CheckerState& declared)
{
    // The note is left out on purpose: ApplyShopState sets it only once it is stored or planned.
    for (QString CheckerState::*field :
         {&CheckerState::ip, &CheckerState::server, &CheckerState::router, &CheckerState::mask}) {
        if (!(declared.*field).isEmpty())
            before.*field = declared.*field;
    }
    if (declared.threeLineMode)
        before.threeLineMode = declared.threeLineMode;
    return before;
}

bool changedBy(RestoreResult result)
{
    // Given its address, a checker that did not answer there has moved all the same.
    return result == RestoreResult::Restored || result == RestoreResult::Planned ||
           result == RestoreResult::Unanswered;
}

} // namespace

ApplyOutcome ApplyShopState(Engine& engine, const ShopState& state, RestoreMode mode,
                            const AllowOutsideNetworks& allowOutside)
{
    // The list is taken once and used for every lookup below, so finding and reading work on the
    // same listings.
    const QList<NumerIP> listed = Listed(engine.Devices);
    const QStringList macs = macsOf(state, listed);
    QList<NumerIP> found;
    for (const QString& mac : macs) {
        if (const std::optional<NumerIP> listing = listingOf(listed, mac))
            found << *listing;
    }
    // Done for all found checkers together, ahead of the loop that takes each one's state.
    ReadUnknownMasks(engine, found);

    CheckerNotes notes = LoadNotes(engine);
    ApplyOutcome outcome;
    Backup wanted;
    wanted.time = QDateTime::currentDateTimeUtc();
    wanted.job = WriteJobKind::Apply;
    // Gets one entry for every checker in the outcome, in step with it. If the second of three is
    // refused, it holds 0, -1, 1.
    QList<qsizetype> restoredAt; // each checker's place in `wanted`, or -1
    for (const QString& mac : macs) {
        CheckerApply checker;
        checker.mac = mac;
        const std::optional<NumerIP> listing = listingOf(listed, mac);
        checker.before.mac = mac;
        // Without a listing the state before holds just the MAC and the note; the checker still
        // goes to the restore, which reports it.
        if (listing)
            checker.before = ReadCheckerState(engine, *listing);
        checker.before.note = notes.note(mac);
        const DeclaredSettings declared = declaredFor(state, mac, checker.before);
        checker.declared = stateOf(mac, declared);
        checker.after = checker.before;
        // Only a mode from the checker's own record can lead here. The whole checker is held back,
        // its addresses too, while the others go on and its note is still handled below.
        if (declared.threeLineMode && checker.before.kind == CheckerKind::TwoLine) {
            checker.result = RestoreResult::Refused;
            checker.code = kBackupRefusedAddress;
            checker.message =
                QStringLiteral("Sprawdzarka o MAC %1 jest dwuliniowa: nie ma trybów wyświetlania.").arg(mac);
            checker.foundIp = listing->IP;
            restoredAt << -1;
        } else {
            // A checker not to be moved is declared where it is, so that no other is given its address.
            CheckerState target = checker.declared;
            if (target.ip.isEmpty())
                target.ip = checker.before.ip;
            // With no mode declared, the target takes the kind found and leaves the mode unset.
            if (!target.threeLineMode)
                target.kind = checker.before.kind;
            // The size before the append is the index the target is about to get.
            restoredAt << wanted.checkers.size();
            wanted.checkers << target;
        }
        outcome.checkers << checker;
    }

    const RestoreOutcome restored =
        wanted.checkers.isEmpty()
            ? RestoreOutcome{}
            : RestoreFromBackup(engine, wanted, mode, allowOutside, WriteJobKind::Apply);
    outcome.backupPath = restored.backupPath;
    for (qsizetype i = 0; i < outcome.checkers.size(); ++i) {
        CheckerApply& checker = outcome.checkers[i];
        if (restoredAt[i] >= 0) {
            // Relies on the restore giving one result for each checker, in the order of the backup
            // it was passed.
            const CheckerRestore& result = restored.checkers[restoredAt[i]];
            checker.foundIp = result.foundIp;
            checker.result = result.result;
            checker.code = result.code;
            checker.message = result.message;
            checker.changed = changedBy(result.result);
            // Worked out from the declared values, not read back from the module; in a plan it is
            // what the checker would have.
            if (checker.changed)
                checker.after = overlaid(checker.before, checker.declared);
        }
        // A note is this computer's: declared, it is kept whatever the checker
        // did, and even for one not found yet.
        const std::optional<QString> note = declaredFor(state, checker.mac, checker.before).note;
        if (note && *note != checker.before.note) {
            QString error;
            // In a plan the first half is true and notes.set is not called, so nothing is saved.
            if (mode == RestoreMode::Plan || notes.set(checker.mac, *note, &error)) {
                checker.after.note = *note;
                checker.changed = true;
                // Only Unchanged is raised. A checker that was not found keeps that result even
                // though its note was stored, and changed tells of the note.
                if (checker.result == RestoreResult::Unchanged)
                    checker.result =
                        mode == RestoreMode::Plan ? RestoreResult::Planned : RestoreResult::Restored;
            } else if (checker.code == tibbo::kSuccess) {
                checker.code = kBackupNotWritten;
                checker.message = error;
            }
        }
        // The first failure's code stays, as later ones find the field already set.
        if (outcome.code == tibbo::kSuccess)
            outcome.code = checker.code;
    }
    return outcome;
}

QString ApplySummary(const ApplyOutcome& outcome, RestoreMode mode)
{
    qsizetype changed = 0;
    qsizetype unchanged = 0;
    for (const CheckerApply& checker : outcome.checkers) {
        // A checker that changed but also has a failure code is not counted here and falls among
        // the others.
        changed += checker.changed && checker.code == tibbo::kSuccess ? 1 : 0;
        unchanged += checker.result == RestoreResult::Unchanged ? 1 : 0;
    }
    // No checker is counted twice, since ApplyShopState leaves no changed one as Unchanged. Of
    // five with three changed and one unchanged, one remains and the last clause is added.
    const qsizetype others = outcome.checkers.size() - changed - unchanged;
    QString text = mode == RestoreMode::Plan
                       ? QStringLiteral("Do zmiany: %1, bez zmian: %2").arg(changed).arg(unchanged)
                       : QStringLiteral("Zmieniono: %1, bez zmian: %2").arg(changed).arg(unchanged);
    if (others > 0)
        text += QStringLiteral(", niezgodne ze stanem z pliku: %1").arg(others);
    return text + QLatin1Char('.');
}

} // namespace config
