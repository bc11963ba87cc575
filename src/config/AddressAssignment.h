#pragma once

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

class Engine;

// Giving checkers new addresses by their MACs: one checker, or every checker
// of the table numbered upwards from a starting address. Both test the address
// typed with the checker rule before anything is sent.
namespace config {

// A module is given its address up to this many times, while it keeps answering.
inline constexpr int kAssignRepeats = 5;

inline const QString kBadCheckerIp = QStringLiteral("Bad price checker's IP");
inline const QString kBadStartingAddress = QStringLiteral("Błędny początkowy adres IP");

// The addresses of a numbering, from the starting address upwards in the last
// octet (255 wraps to 0; the other octets never change).
class NumberingPlan {
public:
    explicit NumberingPlan(const QString& start);
    // The next address a checker can use, and the plan moves past it. Nothing
    // when none of the 256 values of the last octet can be used.
    std::optional<QString> next();

private:
    std::uint32_t m_value;
};

struct AddressChange {
    QString mac;
    QString oldIp; // empty where it is not known
    QString newIp;
    int code = 0; // of the assignment: 0, or the error letter's code of its last attempt
};

struct AssignmentOutcome {
    QList<AddressChange> changes; // those tried, in order; only the last one can have failed
    int code = 0;                 // 0, or the failed assignment's code
    QString message;              // what the technician is shown; empty when all went well
    bool refused = false;         // the address typed was refused: nothing was sent
};

// The address exactly as typed goes out: a module reads "010" as ten, which
// is what the technician sees.
AssignmentOutcome ChangeCheckerIp(Engine& engine, const QString& newIp, const QString& mac);

// Every checker of the table in table order, slot 255 never. A failure stops
// the pass where it happened; the checkers numbered before it keep their new
// addresses, and the table keeps the old ones until the next refresh.
AssignmentOutcome NumberEveryChecker(Engine& engine, const QString& start);

} // namespace config
