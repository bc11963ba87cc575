#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

namespace sim {

// Makes a checker answer a command its own way. A command that starts with
// commandPrefix gets exactly `answer` (an empty answer means no answer at all)
// and changes nothing in the checker. `times` is how often the rule still
// applies; -1 means always. Rules are tried in order and apply to the module's
// commands and to the checker's frames alike.
struct AnswerRule {
    QByteArray commandPrefix;
    QByteArray answer;
    int times = -1;
};

struct CheckerFaults {
    bool silent = false;         // neither the module nor the checker answers anything
    bool silentOnFrames = false; // the module answers, the checker behind it does not
    QList<AnswerRule> answerRules;
    int answerDelayMs = 0; // every answer leaves this late
    // The type answer comes out 10 bytes long (one filler byte short), which a
    // tool must refuse: a valid one is longer than 10 bytes.
    bool malformedTypeAnswer = false;
};

struct CheckerConfig {
    QString mac; // six decimal numbers joined by dots
    QString ip;  // dotted IPv4
    QByteArray password;
    char type = '1'; // '1' two-line family, '2' mode-capable
    bool threeLineMode = false;
    bool settingsError = false;
    QMap<QByteArray, QByteArray> settings; // overrides of the factory settings, by two-letter code
    CheckerFaults faults;
};

} // namespace sim
