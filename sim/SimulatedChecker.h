#pragma once

#include "CheckerConfig.h"

#include <QObject>

#include <optional>

namespace sim {

// What a checker makes of one datagram.
struct CheckerVerdict {
    bool taken = true; // false: the datagram was meant for another checker
    std::optional<QByteArray> answer;
};

// One price checker with its device-server module: the state a real one keeps
// and the rules by which it answers. It does no I/O of its own; the LAN
// around it carries datagrams in and answers out.
class SimulatedChecker : public QObject {
    Q_OBJECT
public:
    // A module drops datagrams longer than its buffer.
    static constexpr qsizetype kLargestDatagram = 4096;

    explicit SimulatedChecker(const CheckerConfig& config, QObject* parent = nullptr);

    QString mac() const { return m_mac; }
    QString ip() const { return m_ip; }
    QByteArray setting(const QByteArray& code) const { return m_settings.value(code); }
    QMap<QByteArray, QByteArray> settings() const { return m_settings; }
    void setSetting(const QByteArray& code, const QByteArray& value) { m_settings.insert(code, value); }
    bool settingsError() const { return m_settingsError; }
    void setSettingsError(bool error) { m_settingsError = error; }
    bool threeLineMode() const { return m_threeLineMode; }
    void setThreeLineMode(bool threeLine) { m_threeLineMode = threeLine; }
    char type() const { return m_type; }
    QString sessionOwner() const { return m_sessionOwner; }
    int restartCount() const { return m_restartCount; }
    int acknowledgementsReceived() const { return m_acknowledgements; }
    // The password the module takes now.
    QByteArray password() const { return m_password; }
    // The checker as it is now, to be started again so in another run.
    CheckerConfig state() const;
    CheckerFaults& faults() { return m_faults; }
    const CheckerFaults& faults() const { return m_faults; }

    // A command to the module on its command port, from the sender's address.
    CheckerVerdict takeCommand(const QByteArray& command, const QString& sender);
    // A frame to the checker on its data port.
    CheckerVerdict takeFrame(const QByteArray& frame);

private:
    std::optional<QByteArray> consumeAnswerRule(const QByteArray& datagram);
    bool isAssignmentForAnother(const QByteArray& command) const;
    std::optional<QByteArray> runCommand(const QByteArray& command, const QString& sender);
    QByteArray echo() const;
    QByteArray logIn(const QByteArray& password, const QString& sender);
    QByteArray readSetting(const QByteArray& code) const;
    QByteArray writeSetting(const QByteArray& code, const QByteArray& value);
    QByteArray initialise();
    QByteArray assignAddress(const QByteArray& command);
    void restart();
    std::optional<QByteArray> runFrame(const QByteArray& frame);
    QByteArray typeAnswer();
    void noteAcknowledgement(const QByteArray& frame);
    char nextSequence();

    QString m_mac;
    QString m_ip;
    QByteArray m_password; // the one in force; a written PW takes effect at the restart
    char m_type;
    bool m_threeLineMode;
    bool m_settingsError;
    QMap<QByteArray, QByteArray> m_settings;
    CheckerFaults m_faults;
    QString m_sessionOwner;
    int m_restartCount = 0;
    int m_acknowledgements = 0;
    quint8 m_sequence = 0;
    std::optional<char> m_unacknowledgedSequence;
};

} // namespace sim
