#include "Records.h"

#include "Command.h"
#include "comm/Engine.h"
#include "comm/TibboProtocol.h"
#include "config/AddressAssignment.h"

#include <algorithm>

namespace cli {

namespace {

const QString kSkippedAfterFailure = QStringLiteral("Pominięta: przerwano po wcześniejszym błędzie.");

} // namespace

int printChanges(Context& context, config::AssignmentOutcome outcome, bool listed, bool planned)
{
    context.reporter().endProgressLine();
    if (outcome.refused)
        return context.usage(outcome.message);
    if (context.reporter().terminated())
        return context.ended();
    // The checkers after the last change, not tried: listed before the search
    // below refills the list.
    QList<Record> untried;
    if (listed)
        addUntried(untried, context.engine(), outcome.changes.size(),
                   outcome.code == tibbo::kSuccess ? outcome.message : kSkippedAfterFailure, false);
    // A module that took its address is silent, and so is one that never heard
    // the assignment: only a search afterwards tells them apart.
    const bool anySent =
        std::any_of(outcome.changes.begin(), outcome.changes.end(), [](const config::AddressChange& change) {
            return !change.unchanged && change.code == tibbo::kSuccess;
        });
    if (!planned && anySent && !context.discover())
        return context.ended();
    const QString unanswered =
        planned ? QString() : config::UnansweredAssignments(outcome, context.engine().Devices);
    QList<Record> records;
    for (const config::AddressChange& change : outcome.changes) {
        Record record = checkerRecord(change.oldIp, change.mac);
        record.set(QStringLiteral("new_ip"), change.newIp);
        records << setOutcome(record, planned             ? plannedOutcome()
                                      : change.unchanged  ? unchangedOutcome()
                                      : change.unanswered ? Outcome{QStringLiteral("unanswered"),
                                                                    tibbo::ErrorText(tibbo::kNoAnswer)}
                                                          : deviceOutcome(change.code));
    }
    context.print(records + untried);
    int code = tibbo::kSuccess;
    if (outcome.nothingToChange)
        context.reporter().showMessage(outcome.message);
    // A numbering that found no usable address goes back to its start, which is the user's to change.
    else if (!outcome.message.isEmpty())
        code = context.failure(outcome.message, outcome.code != tibbo::kSuccess ? outcome.code : kExitUsage);
    if (!unanswered.isEmpty())
        code = context.failure(unanswered, code != tibbo::kSuccess ? code : tibbo::kNoAnswer);
    return code;
}

int printOne(Context& context, const QString& ip, int code, const QString& mac)
{
    Record record = checkerRecord(ip, mac);
    context.print({setOutcome(record, deviceOutcome(code))});
    if (code != tibbo::kSuccess)
        return context.failure(ip + QStringLiteral(": ") + deviceOutcome(code).message, code);
    return code;
}

} // namespace cli
