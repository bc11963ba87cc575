/*
 * Changes checkers' IP addresses by MAC, for one checker or for the table in slot order. A job
 * refuses a bad address, compares the wish with the last refresh, writes a backup, sends the
 * assignments, waits for the modules to settle, asks at the new addresses and reports a summary.
 * AssignmentOutcome carries the result through these steps. The device table is only read here, so
 * UnansweredAssignments needs the table of a refresh made after the job.
 */
#include "AddressAssignment.h"

#include "AddressRules.h"
#include "JobSummary.h"
#include "WriteJob.h"
#include "comm/Engine.h"
#include "comm/TibboProtocol.h"
#include "platform/InetAddress.h"

#include <QThread>

#include <algorithm>

namespace config {

namespace {

std::uint32_t nextInLastOctet(std::uint32_t value)
{
    const std::uint32_t last = (static_cast<std::uint32_t>(platform::octet(value, 3)) + 1) & 0xFFu;
    return (value & 0x00FFFFFFu) | (last << 24);
}

// The code stays 0, so a caller has to look at the refused flag as well to tell this from a
// success.
AssignmentOutcome refused(const QString& message)
{
    AssignmentOutcome outcome;
    outcome.message = message;
    outcome.refused = true;
    return outcome;
}

// Records the change; false when it failed, with the outcome's code and message set.
bool assign(Engine& engine, AssignmentOutcome& outcome, AddressChange change)
{
    change.code = engine.AssignIpByMac(change.newIp, change.mac, kAssignRepeats);
    // Recorded before the code is tested, so a failed attempt is in the list too, as its last
    // entry.
    outcome.changes << change;
    if (change.code == tibbo::kSuccess)
        return true;
    outcome.code = change.code;
    outcome.message = tibbo::ErrorText(change.code);
    return false;
}

// The job did not start: its backup could not be written.
AssignmentOutcome notBackedUp(const WriteJob& job)
{
    AssignmentOutcome outcome;
    outcome.code = kBackupNotWritten;
    outcome.message = job.failure();
    return outcome;
}

AssignmentOutcome nothingToChange(const QString& message)
{
    AssignmentOutcome outcome;
    outcome.message = message;
    outcome.nothingToChange = true;
    return outcome;
}

// Once the modules have settled, each one given an address either answers
// there or is journalled as silent: a module that takes an address stays
// silent, and so does one that never heard the assignment.
void recordAnswers(Engine& engine, WriteJob& job, AssignmentOutcome& outcome)
{
    // With no address newly given there is no module to wait for, so the settle wait is saved.
    if (std::none_of(outcome.changes.begin(), outcome.changes.end(), [](const AddressChange& change) {
            return !change.unchanged && change.code == tibbo::kSuccess;
        }))
        return;
    // One wait serves all the modules of the job; waiting inside the loop would multiply it by the
    // number of checkers.
    WaitForReaddressedModule(engine);
    for (const AddressChange& change : std::as_const(outcome.changes)) {
        if (change.unchanged)
            continue;
        const QString after = QStringLiteral("IP ") + change.newIp;
        if (change.code != tibbo::kSuccess)
            job.record(change.mac, after, change.code);
        // Out of this computer's reach the question costs a timeout per checker and tells nothing.
        else if (LeavesThisComputersNetworks(engine.settings(), change.newIp))
            job.record(change.mac, after,
                       QStringLiteral("nadano, ale poza sieciami tego komputera odpowiedzi nie sprawdzono"));
        else if (AnswersAtNewAddress(engine, change.newIp))
            job.record(change.mac, after, tibbo::kSuccess);
        else
            job.record(change.mac, after, UnansweredText(change.mac, change.newIp));
    }
}

// The count is used for the progress display alone; how far the pass goes is decided by the plan,
// which can be shorter when the addresses run out.
AssignmentOutcome numberInTableOrder(Engine& engine, const QString& start, int count)
{
    const PlannedNumbering planned = PlanNumbering(engine, start);
    const DeviceTable devices = engine.Devices;
    const auto alreadyThere = [&](const AddressChange& change) {
        return AnswersAt(devices, change.mac, change.newIp);
    };
    // With no checker to number there is nothing to back up either.
    if (planned.changes.isEmpty()) {
        // An empty table gives an outcome with no message, while a start that yields no usable
        // address gives the bad-start text. The code is 0 in both cases.
        AssignmentOutcome outcome;
        if (!planned.complete)
            outcome.message = kBadStartingAddress;
        return outcome;
    }
    // An incomplete plan does not end here even if its checkers are all in place, because the
    // technician must still be told that the addresses ran out.
    if (planned.complete && std::all_of(planned.changes.begin(), planned.changes.end(), alreadyThere))
        return nothingToChange(
            QStringLiteral("Każda sprawdzarka ma już adres, który nadałoby jej numerowanie "
                           "od %1: nie ma czego zmieniać.")
                .arg(start));
    WriteJob job(engine, WriteJobKind::Numbering);
    if (!job.backUp(Listed(devices)))
        return notBackedUp(job);
    AssignmentOutcome outcome;
    for (qsizetype i = 0; i < planned.changes.size(); ++i) {
        AddressChange change = planned.changes[i];
        engine.jobProgress().checkerStarted(static_cast<int>(i) + 1, count, change.oldIp);
        // Kept in the outcome so that it lists this checker too, but marked so that neither the
        // journal nor the later check for silent checkers counts it.
        if (alreadyThere(change)) {
            change.unchanged = true;
            outcome.changes << change;
            continue;
        }
        if (!assign(engine, outcome, change))
            break;
    }
    // Runs after a failed assignment as well, since the checkers before it have already been given
    // new addresses and belong in the journal.
    recordAnswers(engine, job, outcome);
    // A failed assignment has set its own message, which must not be replaced by the one about
    // running out of addresses.
    if (outcome.code == tibbo::kSuccess && !planned.complete)
        outcome.message = kBadStartingAddress;
    return outcome;
}

} // namespace

NumberingPlan::NumberingPlan(const QString& start, AddressesInUse inUse)
    : m_value(AddressValue(start)), m_inUse(std::move(inUse))
{
}

// Stepping the last octet alone runs into the subnet's broadcast and network
// addresses, which no checker can use, and may run into the router's, the
// server's or this computer's: they are passed over. The last octet has 256 values, so a search that comes
// back to where it began gives up.
std::optional<QString> NumberingPlan::next()
{
    for (int step = 0; step < 256; ++step) {
        const QString address = platform::inetNtoa(m_value);
        // Moved on before the test, so that the next round or the next call starts at the
        // following address whether this one is used or passed over.
        m_value = nextInLastOctet(m_value);
        if (IsAcceptableCheckerIp(address) && !AddressInUse(address, m_inUse))
            return address;
        m_passedOver << address;
    }
    return std::nullopt;
}

std::optional<QString> NumberingStartRefusal(const QString& start)
{
    if (IsAcceptableCheckerIp(start))
        return std::nullopt;
    return kBadStartingAddress;
}

int NumberedSlots(const DeviceTable& devices)
{
    return std::min(ListedSlots(devices), kSlotCount - 1);
}

namespace {
// Expects an address that NumberingPlan passed over. The causes are tried in turn, and the server
// is what remains when the others do not apply, so a new kind of address in AddressesInUse needs a
// test of its own before the last return.
QString passedOverReason(const QString& address, const AddressesInUse& inUse, const DeviceTable& devices)
{
    if (!IsAcceptableCheckerIp(address))
        return QStringLiteral("adres sieci albo rozgłoszeniowy");
    if (IsThisComputersAddress(address, inUse.thisComputer))
        return QStringLiteral("ten komputer");
    if (IsThisComputersAddress(address, inUse.gateways))
        return QStringLiteral("brama tego komputera");
    QStringList routedBy;
    const int listed = ListedSlots(devices);
    for (int slot = 1; slot <= listed; ++slot) {
        // Gathers every listed checker that names this router, with an IP that several of them
        // share written once.
        if (devices[slot].RouterIP == address && !routedBy.contains(devices[slot].IP))
            routedBy << devices[slot].IP;
    }
    if (!routedBy.isEmpty())
        return (routedBy.size() == 1 ? QStringLiteral("router sprawdzarki ")
                                     : QStringLiteral("router sprawdzarek ")) +
               routedBy.join(QStringLiteral(", "));
    return QStringLiteral("serwer");
}
} // namespace

// Sends nothing and leaves the table alone, so it can serve as a preview; numberInTableOrder works
// from the same plan.
PlannedNumbering PlanNumbering(const Engine& engine, const QString& start)
{
    const AddressesInUse inUse = AddressesInUseOf(engine.settings(), engine.Devices);
    NumberingPlan plan(start, inUse);
    PlannedNumbering planned;
    const int numbered = NumberedSlots(engine.Devices);
    for (int slot = 1; slot <= numbered; ++slot) {
        const std::optional<QString> address = plan.next();
        if (!address) {
            // The checkers planned so far stay in the list, and the flag tells the caller that the
            // rest got no address.
            planned.complete = false;
            break;
        }
        const NumerIP& checker = engine.Devices[slot];
        planned.changes << AddressChange{checker.MAC, checker.IP, *address};
    }
    // Those passed over on the way; a plan that ran out of addresses passed over every one.
    if (planned.complete) {
        for (const QString& address : plan.passedOver())
            planned.passedOver << PassedOverAddress{address,
                                                    passedOverReason(address, inUse, engine.Devices)};
    }
    return planned;
}

std::optional<QString> NewCheckerIpRefusal(const Engine& engine, const QString& newIp, const QString& mac)
{
    if (!IsAcceptableCheckerIp(newIp))
        return kBadCheckerIp;
    return CheckerAddressClash(newIp, mac, engine.Devices,
                               AddressesInUseOf(engine.settings(), engine.Devices));
}

// A refusal comes before any backup or sending. The nothing-to-change case skips the backup and
// the journal but still reports the end of the job.
AssignmentOutcome ChangeCheckerIp(Engine& engine, const QString& newIp, const QString& mac)
{
    if (const std::optional<QString> refusal = NewCheckerIpRefusal(engine, newIp, mac))
        return refused(*refusal);
    AssignmentOutcome outcome;
    if (AnswersAt(engine.Devices, mac, newIp)) {
        outcome = nothingToChange(
            QStringLiteral("Sprawdzarka %1 ma już adres %2: nie ma czego zmieniać.").arg(mac, newIp));
    } else {
        WriteJob job(engine, WriteJobKind::SetIp);
        if (!job.backUp(ListedWithMac(engine.Devices, mac)))
            return notBackedUp(job);
        // The old address is left empty because the checker is found by its MAC and the journal
        // entry needs only the new one.
        assign(engine, outcome, AddressChange{mac, QString(), newIp});
        recordAnswers(engine, job, outcome);
    }
    engine.jobProgress().jobEnded(AssignmentSummary(outcome));
    return outcome;
}

bool AnswersAtNewAddress(Engine& engine, const QString& ip)
{
    QString mask;
    // The mask itself is not used. With one repeat there is one login and, if that succeeds, one
    // read; a rejected login still proves that a module is there, whereas silence to either
    // command counts as no answer.
    const int code = engine.ReadNetmask(mask, ip, 1);
    return code != tibbo::kNoAnswer && code != tibbo::kFrameNotSent;
}

QString UnansweredText(const QString& mac, const QString& ip)
{
    return QStringLiteral("Sprawdzarka %1 nie odpowiada pod nowym adresem %2.").arg(mac, ip);
}

void WaitForReaddressedModule(const Engine& engine)
{
    // A negative setting is raised to 0, since the cast to an unsigned type would turn it into an
    // enormous wait.
    QThread::msleep(static_cast<unsigned long>(std::max(0, engine.settings().assignSettleWaitMs)));
}

AssignmentOutcome NumberEveryChecker(Engine& engine, const QString& start)
{
    if (const std::optional<QString> refusal = NumberingStartRefusal(start))
        return refused(*refusal);
    // Taken once the start is accepted, so a refused numbering keeps numberingCount at -1.
    const int count = NumberedSlots(engine.Devices);
    AssignmentOutcome outcome = numberInTableOrder(engine, start, count);
    outcome.numberingCount = count;
    engine.jobProgress().jobEnded(AssignmentSummary(outcome));
    return outcome;
}

bool AnswersAt(const DeviceTable& devices, const QString& mac, const QString& ip)
{
    // Addresses are compared as numbers, so two spellings of one address match. The slots count
    // from 1.
    const std::uint32_t value = AddressValue(ip);
    const int listed = ListedSlots(devices);
    for (int i = 1; i <= listed; ++i) {
        if (devices[i].MAC == mac && devices[i].Reachable && AddressValue(devices[i].IP) == value)
            return true;
    }
    return false;
}

QString UnansweredAssignments(AssignmentOutcome& outcome, const DeviceTable& devices)
{
    QStringList lines;
    for (AddressChange& change : outcome.changes) {
        // Set afresh for each change, so calling this again with a newer table also clears a mark.
        // Failed and unchanged entries are never marked.
        change.unanswered = !change.unchanged && change.code == tibbo::kSuccess &&
                            !AnswersAt(devices, change.mac, change.newIp);
        if (change.unanswered)
            lines << UnansweredText(change.mac, change.newIp);
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace config
