/*
 * Turns the outcome of a finished job into one Polish line for the technician. AssignmentSummary
 * chooses between the wording for one address change and the one for a numbering; the other three
 * take result codes straight from a write or a repair. Nothing is sent or changed here: every line
 * is built from the outcome alone, with tibbo::ErrorText wording the codes of single failures.
 */
#include "JobSummary.h"

#include "comm/TibboProtocol.h"

namespace config {

namespace {

// "z 1 sprawdzarki", "z 5 sprawdzarek": the genitive after "z" differs for one alone.
QString ofCheckers(int succeeded, int count)
{
    return QStringLiteral("%1 z %2 %3")
        .arg(succeeded)
        .arg(count)
        .arg(count == 1 ? QStringLiteral("sprawdzarki") : QStringLiteral("sprawdzarek"));
}

QString unansweredText(const AddressChange& change)
{
    return QStringLiteral("Sprawdzarka %1 nie odpowiada pod nowym adresem %2").arg(change.mac, change.newIp);
}

// With no change recorded, the job's own message is all there is to tell; otherwise the last
// change decides the line.
QString addressChangeSummary(const AssignmentOutcome& outcome)
{
    if (outcome.changes.isEmpty())
        return outcome.message;
    const AddressChange& change = outcome.changes.last();
    // Tested before the code, so that a checker silent at its new address is not told as done even
    // when its code is success.
    if (change.unanswered)
        return unansweredText(change);
    if (change.code == tibbo::kSuccess)
        return QStringLiteral("Nadano adres %1 sprawdzarce o MAC %2").arg(change.newIp, change.mac);
    return QStringLiteral("Nie nadano adresu %1 sprawdzarce o MAC %2: %3")
        .arg(change.newIp, change.mac, tibbo::ErrorText(change.code));
}

// `count` is how many checkers were to be numbered, not how many changes were recorded, so a
// numbering that stopped early still shows its full size, as in "2 z 5".
QString numberingSummary(const AssignmentOutcome& outcome, int count)
{
    if (count == 0)
        return QStringLiteral("Brak sprawdzarek do ponumerowania");
    QList<AddressChange> numbered;
    QStringList unanswered;
    for (const AddressChange& change : outcome.changes) {
        if (change.unanswered)
            unanswered << change.newIp;
        else if (change.code == tibbo::kSuccess)
            numbered << change;
    }
    QString summary = QStringLiteral("Ponumerowano ") + ofCheckers(static_cast<int>(numbered.size()), count);
    // The range runs from the first to the last success and does not show gaps. With .10 and .12
    // numbered and .11 silent, the line reads "2 z 3 sprawdzarek", the range .10–.12, and then .11
    // as unanswered.
    if (!numbered.isEmpty()) {
        summary += QStringLiteral(": ") + numbered.first().newIp;
        if (numbered.size() > 1)
            summary += QStringLiteral("–") + numbered.last().newIp;
    }
    if (!unanswered.isEmpty())
        summary +=
            QStringLiteral("; bez odpowiedzi pod nowym adresem: ") + unanswered.join(QStringLiteral(", "));
    // An empty message means that there is no stop to explain.
    if (outcome.message.isEmpty())
        return summary;
    // A message beside a last change that failed is told as that change's reason, under the
    // checker's old address. When the last change went through, or there is none, the message is
    // told as what interrupted the job.
    const AddressChange* failed = outcome.changes.isEmpty() || outcome.changes.last().code == tibbo::kSuccess
                                      ? nullptr
                                      : &outcome.changes.last();
    if (failed)
        return summary + QStringLiteral("; nieudane: %1 (%2)").arg(failed->oldIp, outcome.message);
    return summary + QStringLiteral("; przerwano: ") + outcome.message;
}

} // namespace

QString AssignmentSummary(const AssignmentOutcome& outcome)
{
    // Goes first, because the counts and changes have nothing to say when there was nothing to
    // change.
    if (outcome.nothingToChange)
        return outcome.message;
    // A negative count marks a change of one address. Zero is still a numbering, one that found no
    // checkers.
    return outcome.numberingCount < 0 ? addressChangeSummary(outcome)
                                      : numberingSummary(outcome, outcome.numberingCount);
}

QString SingleWriteSummary(const QString& ip, int code)
{
    if (code == tibbo::kSuccess)
        return QStringLiteral("Zapisano ustawienia sprawdzarki %1").arg(ip);
    return QStringLiteral("Nie zapisano ustawień sprawdzarki %1: %2").arg(ip, tibbo::ErrorText(code));
}

QString EveryWriteSummary(const QList<WriteOutcome>& outcomes)
{
    QStringList failed;
    for (const WriteOutcome& outcome : outcomes) {
        if (outcome.code != tibbo::kSuccess)
            failed << outcome.ip;
    }
    // Successes are what is left after the failures: 13 outcomes with 1 failed give "12 z 13".
    const int count = static_cast<int>(outcomes.size());
    QString summary =
        QStringLiteral("Zapisano ustawienia ") + ofCheckers(count - static_cast<int>(failed.size()), count);
    if (!failed.isEmpty())
        summary += QStringLiteral("; nieudane: ") + failed.join(QStringLiteral(", "));
    return summary;
}

QString RepairSummary(const QString& ip, int code)
{
    if (code == tibbo::kSuccess)
        return QStringLiteral("Przywrócono ustawienia fabryczne sprawdzarki %1").arg(ip);
    return QStringLiteral("Nie przywrócono ustawień fabrycznych sprawdzarki %1: %2")
        .arg(ip, tibbo::ErrorText(code));
}

} // namespace config
