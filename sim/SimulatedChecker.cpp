/*
 * Plays one price checker's side of the conversation from state held in memory. Commands enter
 * through takeCommand() and frames through takeFrame(); both first apply the size limit and the
 * faults, then the answer rules, and only then the normal behaviour in runCommand() or runFrame().
 * Reading, writing, initialising and restarting need a login from the same sender, and a restart
 * ends that session. Written settings are stored at once, but a password comes into force only at
 * the restart.
 */
#include "SimulatedChecker.h"

#include "ModuleSettings.h"

#include <initializer_list>

namespace sim {

namespace {

const QByteArray kTypeQuery("\x02\x80\x33\x03", 4);
const QByteArray kThreeLineModeFrame("\x02\x80\x39\x1b\x05\xaa\xaa\xaa\x03", 9);
const QByteArray kTwoLineModeFrame("\x02\x80\x39\x1b\x05\x95\x95\x95\x03", 9);
constexpr char kStx = 0x02;
constexpr char kEtx = 0x03;
constexpr char kAck = 0x06;
constexpr char kThreeLineModeBit = 0x40;

// Takes the length from the list, so a zero byte inside a frame, as in typeAnswer(), does not cut
// it short.
QByteArray bytes(std::initializer_list<char> values)
{
    return QByteArray(values.begin(), qsizetype(values.size()));
}

QByteArray acknowledgement(char sequence)
{
    return bytes({kStx, sequence, kAck, kEtx});
}

// Accepts any sequence byte; noteAcknowledgement() compares it. The size test comes first so that
// the indexing stays in bounds.
bool isAcknowledgement(const QByteArray& frame)
{
    return frame.size() == 4 && frame[0] == kStx && frame[2] == kAck && frame[3] == kEtx;
}

} // namespace

SimulatedChecker::SimulatedChecker(const CheckerConfig& config, QObject* parent)
    : QObject(parent), m_mac(config.mac), m_ip(config.ip), m_type(config.type),
      m_threeLineMode(config.threeLineMode), m_settingsError(config.settingsError),
      m_settings(moduleSettings::factory()), m_faults(config.faults)
{
    // The order decides which password wins: a "PW" among the configured settings replaces
    // config.password, and m_password is read last to pick up the result.
    m_settings.insert("PW", config.password);
    for (auto it = config.settings.begin(); it != config.settings.end(); ++it)
        m_settings.insert(it.key(), it.value());
    m_password = m_settings.value("PW");
}

CheckerVerdict SimulatedChecker::takeCommand(const QByteArray& command, const QString& sender)
{
    // An empty verdict means taken but unanswered, which is how a dropped datagram looks.
    if (command.isEmpty() || command.size() > kLargestDatagram)
        return {};
    const bool forAnother = isAssignmentForAnother(command);
    if (m_faults.silent)
        return {!forAnother, std::nullopt};
    // No value means that no rule matched; an empty one means a rule asks for silence, so it is
    // turned into no answer instead of an empty datagram.
    if (const auto ruled = consumeAnswerRule(command))
        return {true, ruled->isEmpty() ? std::nullopt : ruled};
    if (forAnother)
        return {false, std::nullopt};
    return {true, runCommand(command, sender)};
}

CheckerVerdict SimulatedChecker::takeFrame(const QByteArray& frame)
{
    if (frame.isEmpty() || frame.size() > kLargestDatagram || m_faults.silent || m_faults.silentOnFrames)
        return {};
    if (const auto ruled = consumeAnswerRule(frame))
        return {true, ruled->isEmpty() ? std::nullopt : ruled};
    return {true, runFrame(frame)};
}

std::optional<QByteArray> SimulatedChecker::consumeAnswerRule(const QByteArray& datagram)
{
    for (AnswerRule& rule : m_faults.answerRules) {
        // A count of 0 is used up and a negative one never runs down. With times 2 the rule
        // answers twice, and the third datagram goes on to later rules or the normal behaviour.
        if (rule.times == 0 || !datagram.startsWith(rule.commandPrefix))
            continue;
        if (rule.times > 0)
            --rule.times;
        return rule.answer;
    }
    return std::nullopt;
}

// An address assignment goes out as a broadcast; only the module with the
// MAC named in it acts on it, every other one keeps quiet.
bool SimulatedChecker::isAssignmentForAnother(const QByteArray& command) const
{
    if (!command.startsWith('A'))
        return false;
    // The MAC is the first field of "A<mac>/<password>/<ip>". A bare "A" still splits into one
    // empty field, so constFirst() is valid.
    const QByteArray mac = command.mid(1).split('/').constFirst();
    return mac != m_mac.toLatin1();
}

std::optional<QByteArray> SimulatedChecker::runCommand(const QByteArray& command, const QString& sender)
{
    const char letter = command[0];
    const QByteArray argument = command.mid(1);
    switch (letter) {
    case 'X':
        return echo();
    case 'L':
        return logIn(argument, sender);
    case 'A':
        return assignAddress(command);
    default:
        break;
    }
    // An unknown letter gets "C" even without a session; only the four known ones go on to the "D"
    // for a sender who is not logged in.
    if (letter != 'G' && letter != 'S' && letter != 'I' && letter != 'E')
        return QByteArray("C");
    if (sender != m_sessionOwner)
        return QByteArray("D");
    switch (letter) {
    case 'G':
        return argument.size() == 2 ? readSetting(argument) : QByteArray("C");
    case 'S':
        // "SDP1001" splits into the code "DP" and the value "1001".
        return writeSetting(argument.left(2), argument.mid(2));
    case 'I':
        return initialise();
    default:
        // A restarting module has no time to answer.
        restart();
        return std::nullopt;
    }
}

QByteArray SimulatedChecker::echo() const
{
    // Firmware, programming session, error mode, IP set by hand, data connection.
    const QByteArray status =
        QByteArray("N") + (m_sessionOwner.isEmpty() ? '*' : 'U') + (m_settingsError ? 'E' : '*') + "M*";
    return "A" + m_mac.toLatin1() + '/' + m_settings.value("PN") + '/' + status + "/*S/Shop/PriceChecker";
}

QByteArray SimulatedChecker::logIn(const QByteArray& password, const QString& sender)
{
    // A module in error mode cannot trust its stored password, so it takes any.
    if (!m_settingsError && password != m_password)
        return "D";
    // A successful login takes the session over from any earlier sender, while a refused one
    // leaves it as it was.
    m_sessionOwner = sender;
    return "A";
}

QByteArray SimulatedChecker::readSetting(const QByteArray& code) const
{
    if (!moduleSettings::isKnown(code))
        return "C";
    return "A" + m_settings.value(code);
}

QByteArray SimulatedChecker::writeSetting(const QByteArray& code, const QByteArray& value)
{
    if (!moduleSettings::accepts(code, value))
        return "C";
    m_settings.insert(code, value);
    return "A";
}

// The session and the password in force survive this; the factory password applies after the next
// restart.
QByteArray SimulatedChecker::initialise()
{
    m_settings = moduleSettings::factory();
    m_settingsError = false;
    return "A";
}

QByteArray SimulatedChecker::assignAddress(const QByteArray& command)
{
    const QList<QByteArray> fields = command.mid(1).split('/');
    // The MAC in fields[0] was already matched in takeCommand(). No session is needed, as the
    // command carries the password itself.
    if (fields.size() != 3 || !isDottedIpv4(fields[2]))
        return "C";
    if (!m_settingsError && fields[1] != m_password)
        return "D";
    m_ip = QString::fromLatin1(fields[2]);
    return "A";
}

void SimulatedChecker::restart()
{
    m_sessionOwner.clear();
    m_password = m_settings.value("PW");
    ++m_restartCount;
}

std::optional<QByteArray> SimulatedChecker::runFrame(const QByteArray& frame)
{
    if (frame == kTypeQuery)
        return typeAnswer();
    if (isAcknowledgement(frame)) {
        noteAcknowledgement(frame);
        return std::nullopt;
    }
    // Only the mode-capable model knows the mode frames; the others drop them
    // like any other frame they do not understand.
    if (m_type == '2' && (frame == kThreeLineModeFrame || frame == kTwoLineModeFrame)) {
        m_threeLineMode = frame == kThreeLineModeFrame;
        return acknowledgement(nextSequence());
    }
    return std::nullopt;
}

QByteArray SimulatedChecker::typeAnswer()
{
    const char sequence = nextSequence();
    m_unacknowledgedSequence = sequence;
    QByteArray answer =
        bytes({kStx, sequence, '3', m_type, 0, m_threeLineMode ? kThreeLineModeBit : char(0)});
    // The frame is 11 bytes long: six so far, four zeros and the end byte. The malformed one is a
    // zero short, at 10.
    answer += QByteArray(m_faults.malformedTypeAnswer ? 3 : 4, 0);
    answer += kEtx;
    return answer;
}

void SimulatedChecker::noteAcknowledgement(const QByteArray& frame)
{
    // Only the sequence of the latest type answer counts; those sent with mode changes are not
    // remembered.
    if (m_unacknowledgedSequence && frame[1] == *m_unacknowledgedSequence)
        ++m_acknowledgements;
}

char SimulatedChecker::nextSequence()
{
    ++m_sequence;
    // Skips 0 on overflow, so 255 is followed by 1.
    if (m_sequence == 0)
        m_sequence = 1;
    return static_cast<char>(m_sequence);
}

CheckerConfig SimulatedChecker::state() const
{
    CheckerConfig config;
    config.mac = m_mac;
    config.ip = m_ip;
    config.password = m_password;
    config.type = m_type;
    config.threeLineMode = m_threeLineMode;
    config.settingsError = m_settingsError;
    config.settings = m_settings;
    // A password written but not yet in force waits for the restart, as it does here.
    config.settings.insert("PW", m_password);
    config.faults = m_faults;
    return config;
}

} // namespace sim
