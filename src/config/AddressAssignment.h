#pragma once

#include "AddressRules.h"
#include "comm/DeviceTable.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

class Engine;

// Giving checkers new addresses by their MACs: one checker, or every checker
// of the table numbered upwards from a starting address. Both test the address
// typed with the checker rule before anything is sent, and neither gives a
// checker an address already in use: this computer's own, its default
// gateway, a router or server that a listed checker names, or (for one
// checker) another listed checker's.
namespace config {

// A module is given its address up to this many times, while it keeps answering.
inline constexpr int kAssignRepeats = 5;

inline const QString kBadCheckerIp = QStringLiteral("Bad price checker's IP");
inline const QString kBadStartingAddress = QStringLiteral("Błędny początkowy adres IP");

// The addresses of a numbering, from the starting address upwards in the last
// octet (255 wraps to 0; the other octets never change), passing over those
// the checker rule rejects and those other hosts use.
class NumberingPlan {
public:
    explicit NumberingPlan(const QString& start, AddressesInUse inUse = {});
    // The next address a checker can use, and the plan moves past it. Nothing
    // when none of the 256 values of the last octet can be used.
    std::optional<QString> next();
    // The addresses next() passed over so far, in order.
    const QStringList& passedOver() const { return m_passedOver; }

private:
    std::uint32_t m_value;
    AddressesInUse m_inUse;
    QStringList m_passedOver;
};

// An address a numbering passes over, and why, in the technician's words:
// "ten komputer", "brama tego komputera", "router sprawdzarki 192.168.1.21",
// "serwer", "adres sieci albo rozgłoszeniowy".
struct PassedOverAddress {
    QString address;
    QString reason;
};

struct AddressChange {
    QString mac;
    QString oldIp; // empty where it is not known
    QString newIp;
    int code = 0; // of the assignment: 0, or the error letter's code of its last attempt
    // Assigned, yet not found at the new address by the refresh after it: a failure too.
    bool unanswered = false;
    // It answered at that address already: nothing was sent.
    bool unchanged = false;
};

struct AssignmentOutcome {
    QList<AddressChange> changes; // those tried, in order; only the last one can have failed
    int code = 0;                 // 0, or the failed assignment's code
    QString message;              // what the technician is shown; empty when all went well
    bool refused = false;         // the address typed was refused: nothing was sent
    int numberingCount = -1;      // a numbering: how many checkers it was to reach; -1 for one change
    // Every checker answered at its new address already: nothing was sent or
    // backed up, and `message` says so.
    bool nothingToChange = false;
};

// What a numbering from `start` will do, in the order it will do it: each
// listed checker (slot 255 never) with its present and its new address. Not
// complete when no usable address was left for the rest; nothing is sent.
struct PlannedNumbering {
    QList<AddressChange> changes;
    bool complete = true;
    QList<PassedOverAddress> passedOver; // between the start and the last address given
};
PlannedNumbering PlanNumbering(const Engine& engine, const QString& start);

// How many checkers of the table a numbering takes, from slot 1: every listed
// one but the last slot of a full table, which a numbering has never given an
// address (one pass numbers at most 254). Its backups and every other job
// take all of them.
int NumberedSlots(const DeviceTable& devices);

// Why a numbering cannot start at `start` (kBadStartingAddress), checked
// before anything else a numbering does; nothing when it can. The start is
// read as the platform reads it, as the dialog's field has always been; the
// command line takes only the plain dotted form besides.
std::optional<QString> NumberingStartRefusal(const QString& start);

// Refused, with the technician's message, before anything is sent: an address
// the checker rule rejects, this computer's own, or another listed checker's.
std::optional<QString> NewCheckerIpRefusal(const Engine& engine, const QString& newIp, const QString& mac);

// The address exactly as typed goes out: a module reads "010" as ten, which
// is what the technician sees. A checker listed at that address already is
// sent nothing. The journal says whether it answered at its new address.
AssignmentOutcome ChangeCheckerIp(Engine& engine, const QString& newIp, const QString& mac);

// Whether a module answers at `ip` now, after the settle wait of an
// assignment: a refusal of the login is an answer too.
bool AnswersAtNewAddress(Engine& engine, const QString& ip);

// What the technician and the journal are told of a checker that took no answer at its new address.
QString UnansweredText(const QString& mac, const QString& ip);

// Blocks, on purpose, for the engine's settle wait after one checker was
// given a new address: the module settles on it before the refresh's echo,
// and no click or datagram is handled meanwhile. The dialog and the command
// line both wait so before they search again.
void WaitForReaddressedModule(const Engine& engine);

// Every checker of the table in table order, slot 255 never. A checker listed
// at its new address already is sent nothing. A failure stops the pass where
// it happened; the checkers numbered before it keep their new addresses, and
// the table keeps the old ones until the next refresh.
AssignmentOutcome NumberEveryChecker(Engine& engine, const QString& start);

// Whether the checker of that MAC was listed, reachable, at that address by the
// last refresh. A module that takes an address stays silent, and so does one
// that never heard the assignment: only a refresh afterwards tells them apart.
bool AnswersAt(const DeviceTable& devices, const QString& mac, const QString& ip);

// What the technician is told after the refresh that follows a change: every
// checker given an address that it does not answer at, each marked unanswered
// in the outcome. Empty when all answer.
QString UnansweredAssignments(AssignmentOutcome& outcome, const DeviceTable& devices);

} // namespace config
