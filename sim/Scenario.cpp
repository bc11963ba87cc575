/*
 * Turns a JSON description of a shop into checker configurations and back, and builds two
 * ready-made shops without any JSON. Reading runs from readScenario() down through readChecker()
 * to the settings, faults and answer rules, and each level hands down a "where" text that grows on
 * the way. The first mistake throws a ScenarioError, which parseScenario() turns into an empty
 * list and a message. scenarioJson() writes the same keys the readers accept, so the two sides
 * have to change together.
 */
#include "Scenario.h"

#include "ModuleSettings.h"

#include <QFile>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <cmath>

namespace sim {

namespace {

// An answer later than this is no delay but silence, which "silent" says plainly.
constexpr int kLongestDelayMs = 600000;
// The upper end for a rule's "times"; the lower end is -1, which stands for no limit.
constexpr int kMostTimes = 1000000;

// Thrown by fail() and caught in parseScenario(), so callers of the public functions never see it.
struct ScenarioError {
    QString text;
};

// Being noreturn, it lets the readers go straight on after a failed check: whatever follows a call
// to fail() may rely on the condition just tested.
[[noreturn]] void fail(const QString& where, const QString& what)
{
    throw ScenarioError{where + QStringLiteral(": ") + what};
}

QString quoted(const QString& key)
{
    return QLatin1Char('"') + key + QLatin1Char('"');
}

// Misspelt keys would otherwise be dropped without a word.
void refuseUnknownKeys(const QJsonObject& object, const QStringList& known, const QString& where)
{
    // A key that a reader starts to use must also be added to the list it passes here, or
    // scenarios that contain it are refused.
    for (const QString& key : object.keys()) {
        if (!known.contains(key))
            fail(where, QStringLiteral("unknown key %1").arg(quoted(key)));
    }
}

// A missing key comes back as undefined, which the callers' toBool(), toString(), toArray() and
// toObject() turn into false or something empty; that is what makes keys optional. An explicit
// null has a type of its own and is refused.
QJsonValue member(const QJsonObject& object, const QString& key, QJsonValue::Type type, const QString& where)
{
    const QJsonValue value = object.value(key);
    if (!value.isUndefined() && value.type() != type)
        fail(where, QStringLiteral("%1 has the wrong type").arg(quoted(key)));
    return value;
}

bool boolean(const QJsonObject& object, const QString& key, const QString& where)
{
    return member(object, key, QJsonValue::Bool, where).toBool();
}

QString text(const QJsonObject& object, const QString& key, const QString& where)
{
    return member(object, key, QJsonValue::String, where).toString();
}

// JSON numbers are doubles: a fraction, an infinity or a value past what the
// field can hold is refused before it is ever converted to an int.
int integer(const QJsonObject& object, const QString& key, int fallback, int lowest, int highest,
            const QString& where)
{
    const QJsonValue value = member(object, key, QJsonValue::Double, where);
    if (value.isUndefined())
        return fallback;
    const double number = value.toDouble();
    // Both ends are allowed: with a range of 0 to 600000, 600000 passes and 600001 fails. 2.5
    // fails because its floor is 2.
    if (!std::isfinite(number) || number != std::floor(number) || number < lowest || number > highest)
        fail(where, QStringLiteral("%1 must be a whole number from %2 to %3, not %4")
                        .arg(quoted(key))
                        .arg(lowest)
                        .arg(highest)
                        .arg(number));
    return static_cast<int>(number);
}

// Payloads are given as text, or as hex for bytes that text cannot carry.
QByteArray payload(const QJsonObject& object, const QString& textKey, const QString& where)
{
    // The hex key is derived from the text key, "answer" giving "answerHex", so both spellings
    // must stand in the caller's list of known keys.
    const QString hexKey = textKey + QStringLiteral("Hex");
    if (object.contains(textKey) && object.contains(hexKey))
        fail(where, QStringLiteral("give %1 or %2, not both").arg(quoted(textKey), quoted(hexKey)));
    // With neither key present this yields an empty payload. Text becomes one byte per character,
    // so only characters up to U+00FF can be given this way.
    if (!object.contains(hexKey))
        return text(object, textKey, where).toLatin1();
    const QByteArray hex = text(object, hexKey, where).toLatin1();
    const QByteArray bytes = QByteArray::fromHex(hex);
    // fromHex() skips what is not a hex digit instead of failing, so the bytes are turned back
    // into hex and compared. "02 80" gives "0280" on both sides and passes; "2" comes back as "02"
    // and "zz" as nothing, so both are refused. Only spaces and upper case are forgiven.
    if (bytes.toHex() != QByteArray(hex).replace(' ', "").toLower())
        fail(where, QStringLiteral("%1 is not a list of hex bytes").arg(quoted(hexKey)));
    return bytes;
}

QJsonObject objectAt(const QJsonValue& value, const QString& where)
{
    if (!value.isObject())
        fail(where, QStringLiteral("must be an object"));
    return value.toObject();
}

// A rule without a prefix matches any datagram, since each one starts with an empty prefix. A rule
// without an answer makes the checker keep silent, and without "times" it applies for good.
AnswerRule readAnswerRule(const QJsonValue& value, const QString& where)
{
    const QJsonObject object = objectAt(value, where);
    refuseUnknownKeys(object, {"prefix", "prefixHex", "answer", "answerHex", "times"}, where);
    return {payload(object, QStringLiteral("prefix"), where),
            payload(object, QStringLiteral("answer"), where),
            integer(object, QStringLiteral("times"), -1, -1, kMostTimes, where)};
}

// A checker without a "faults" key arrives here as an empty object and leaves with these switches
// off, no delay and no rules.
CheckerFaults readFaults(const QJsonObject& object, const QString& where)
{
    refuseUnknownKeys(
        object, {"silent", "silentOnFrames", "answerRules", "answerDelayMs", "malformedTypeAnswer"}, where);
    CheckerFaults faults;
    faults.silent = boolean(object, QStringLiteral("silent"), where);
    faults.silentOnFrames = boolean(object, QStringLiteral("silentOnFrames"), where);
    faults.answerDelayMs = integer(object, QStringLiteral("answerDelayMs"), 0, 0, kLongestDelayMs, where);
    faults.malformedTypeAnswer = boolean(object, QStringLiteral("malformedTypeAnswer"), where);
    const QJsonArray rules =
        member(object, QStringLiteral("answerRules"), QJsonValue::Array, where).toArray();
    // The order of the list is kept because the first matching rule wins when a datagram arrives.
    // Messages count from 1, as in "checker 2, faults, answer rule 1: ...".
    for (qsizetype i = 0; i < rules.size(); ++i)
        faults.answerRules.append(
            readAnswerRule(rules[i], where + QStringLiteral(", answer rule %1").arg(i + 1)));
    return faults;
}

// Returns only the settings the scenario names; SimulatedChecker lays them over the factory
// values.
QMap<QByteArray, QByteArray> readSettings(const QJsonObject& object, const QString& where)
{
    QMap<QByteArray, QByteArray> settings;
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QByteArray code = it.key().toLatin1();
        if (!moduleSettings::isKnown(code))
            fail(where, QStringLiteral("unknown setting %1").arg(quoted(it.key())));
        // Values must be JSON strings even for numbers: "1001" is read, a bare 1001 has the wrong
        // type.
        const QByteArray value = text(object, it.key(), where).toLatin1();
        if (!moduleSettings::accepts(code, value))
            fail(where,
                 QStringLiteral("a module refuses %1 for %2").arg(quoted(QString::fromLatin1(value)), code));
        settings.insert(code, value);
    }
    return settings;
}

CheckerConfig readChecker(const QJsonValue& value, const QString& where)
{
    const QJsonObject object = objectAt(value, where);
    refuseUnknownKeys(
        object, {"mac", "ip", "password", "type", "threeLineMode", "settingsError", "settings", "faults"},
        where);
    CheckerConfig config;
    config.mac = text(object, QStringLiteral("mac"), where);
    // This also makes the key compulsory: a missing "mac" reads as an empty string, which is not
    // six numbers. The "ip" check below works the same way.
    if (!isDottedBytes(config.mac.toLatin1(), 6))
        fail(where, QStringLiteral("\"mac\" must be six numbers of 0 to 255 joined by dots"));
    config.ip = text(object, QStringLiteral("ip"), where);
    if (!isDottedIpv4(config.ip.toLatin1()))
        fail(where, QStringLiteral("\"ip\" must be a dotted IPv4 address"));
    config.password = text(object, QStringLiteral("password"), where).toLatin1();
    // Without the key the type stays as CheckerConfig sets it. An empty string is not the same as
    // a missing key and is refused.
    if (object.contains(QStringLiteral("type"))) {
        const QString type = text(object, QStringLiteral("type"), where);
        // The type is kept in a single char, so a character above U+00FF could not be stored.
        if (type.size() != 1 || type[0].unicode() > 0xff)
            fail(where, QStringLiteral("\"type\" must be one character, \"1\" or \"2\""));
        config.type = type[0].toLatin1();
    }
    config.threeLineMode = boolean(object, QStringLiteral("threeLineMode"), where);
    config.settingsError = boolean(object, QStringLiteral("settingsError"), where);
    config.settings =
        readSettings(member(object, QStringLiteral("settings"), QJsonValue::Object, where).toObject(),
                     where + QStringLiteral(", settings"));
    config.faults = readFaults(member(object, QStringLiteral("faults"), QJsonValue::Object, where).toObject(),
                               where + QStringLiteral(", faults"));
    return config;
}

QList<CheckerConfig> readScenario(const QByteArray& json)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        fail(QStringLiteral("offset %1").arg(parseError.offset), parseError.errorString());
    if (!document.isObject())
        fail(QStringLiteral("scenario"), QStringLiteral("must be a JSON object with a \"checkers\" list"));
    const QJsonObject root = document.object();
    refuseUnknownKeys(root, {"checkers"}, QStringLiteral("scenario"));
    const QJsonArray checkers =
        member(root, QStringLiteral("checkers"), QJsonValue::Array, QStringLiteral("scenario")).toArray();
    // A missing list and an empty one both end here. The refusal matters beyond the message:
    // callers take an empty result as failure, so a successful read must never return one.
    if (checkers.isEmpty())
        fail(QStringLiteral("scenario"), QStringLiteral("\"checkers\" lists no checker"));
    QList<CheckerConfig> configs;
    QSet<QString> macs;
    for (qsizetype i = 0; i < checkers.size(); ++i) {
        const QString where = QStringLiteral("checker %1").arg(i + 1);
        configs.append(readChecker(checkers[i], where));
        // Only the MAC has to be unique. Two checkers may share an IP address, as a pair in
        // demoShop() does.
        if (macs.contains(configs.last().mac))
            fail(where, QStringLiteral("MAC %1 is already taken").arg(configs.last().mac));
        macs.insert(configs.last().mac);
    }
    return configs;
}

// Spreads the number over the last two bytes: group 1, number 300 gives 2.0.0.1.1.44. The result
// is a valid MAC for numbers up to 65535. plainShop() uses group 0 and demoShop() group 1, so
// their MACs never clash.
QString macNumber(int group, int number)
{
    return QStringLiteral("2.0.0.%1.%2.%3").arg(group).arg(number / 256).arg(number % 256);
}

CheckerConfig twoLineChecker(const QString& mac, const QString& ip)
{
    CheckerConfig config;
    config.mac = mac;
    config.ip = ip;
    return config;
}

} // namespace

// The message is written only on failure, and a null error pointer is allowed. After a success
// *error keeps whatever it held before.
QList<CheckerConfig> parseScenario(const QByteArray& json, QString* error)
{
    try {
        return readScenario(json);
    } catch (const ScenarioError& scenarioError) {
        if (error)
            *error = scenarioError.text;
        return {};
    }
}

namespace {
// Payloads are written as hex so that control bytes come back unchanged and readable: the bytes 02
// 80 become "0280". times is the count held at the moment, so a rule taken from a running checker
// that has used two of its five answers is saved with 3.
QJsonObject faultsJson(const CheckerFaults& faults)
{
    QJsonArray rules;
    for (const AnswerRule& rule : faults.answerRules)
        rules.append(
            QJsonObject{{QStringLiteral("prefixHex"), QString::fromLatin1(rule.commandPrefix.toHex())},
                        {QStringLiteral("answerHex"), QString::fromLatin1(rule.answer.toHex())},
                        {QStringLiteral("times"), rule.times}});
    return QJsonObject{{QStringLiteral("silent"), faults.silent},
                       {QStringLiteral("silentOnFrames"), faults.silentOnFrames},
                       {QStringLiteral("answerRules"), rules},
                       {QStringLiteral("answerDelayMs"), faults.answerDelayMs},
                       {QStringLiteral("malformedTypeAnswer"), faults.malformedTypeAnswer}};
}
} // namespace

// Fields are written even when they hold their defaults. An empty list still gives well-formed
// JSON, but parseScenario() refuses to read that back.
QByteArray scenarioJson(const QList<CheckerConfig>& checkers)
{
    QJsonArray list;
    for (const CheckerConfig& config : checkers) {
        QJsonObject settings;
        for (auto setting = config.settings.cbegin(); setting != config.settings.cend(); ++setting)
            settings.insert(QString::fromLatin1(setting.key()), QString::fromLatin1(setting.value()));
        list.append(QJsonObject{{QStringLiteral("mac"), config.mac},
                                {QStringLiteral("ip"), config.ip},
                                {QStringLiteral("password"), QString::fromLatin1(config.password)},
                                {QStringLiteral("type"), QString(QLatin1Char(config.type))},
                                {QStringLiteral("threeLineMode"), config.threeLineMode},
                                {QStringLiteral("settingsError"), config.settingsError},
                                {QStringLiteral("settings"), settings},
                                {QStringLiteral("faults"), faultsJson(config.faults)}});
    }
    return QJsonDocument(QJsonObject{{QStringLiteral("checkers"), list}}).toJson(QJsonDocument::Indented);
}

QList<CheckerConfig> loadScenario(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return {};
    }
    QString parseError;
    const QList<CheckerConfig> configs = parseScenario(file.readAll(), &parseError);
    // An empty list is a sure sign of failure because readScenario() refuses a shop without
    // checkers. The message goes through a local string so that the path can be put in front of
    // it.
    if (configs.isEmpty() && error)
        *error = QStringLiteral("%1: %2").arg(path, parseError);
    return configs;
}

QStringList consecutiveAddresses(const QString& first, int count)
{
    QStringList addresses;
    // The address as a plain number, so that adding 1 gives the next one. Text that yields no IPv4
    // address gives 0, and the loop then never starts.
    quint32 address = QHostAddress(first).toIPv4Address();
    while (addresses.size() < count && address != 0) {
        const quint32 host = address & 0xff;
        if (host != 0 && host != 0xff)
            addresses.append(QHostAddress(address).toString());
        ++address;
    }
    return addresses;
}

QList<CheckerConfig> plainShop(int count, const QString& firstAddress)
{
    QList<CheckerConfig> shop;
    const QStringList addresses = consecutiveAddresses(firstAddress, count);
    // Runs over the addresses found, not over count, since the list may have come out shorter.
    for (int i = 0; i < addresses.size(); ++i)
        shop.append(twoLineChecker(macNumber(0, i + 1), addresses[i]));
    return shop;
}

QList<CheckerConfig> demoShop(const QString& firstAddress)
{
    // Eleven addresses serve twelve checkers, because the first pair shares at[0]. If fewer are
    // left in the address space the result is empty, not a partial shop.
    const QStringList at = consecutiveAddresses(firstAddress, 11);
    if (at.size() < 11)
        return {};
    QList<CheckerConfig> shop;
    // The pair sharing an address gets the lowest one: the list is sorted with
    // it last, so the type queries reach every other checker first.
    shop << twoLineChecker(macNumber(1, 8), at[0]) << twoLineChecker(macNumber(1, 9), at[0]);
    // These follow the pair and so land in shop[2] to shop[4]. The settings below, and the copies
    // of shop[2].settings further down, rely on those positions.
    for (int i = 1; i <= 3; ++i)
        shop.append(twoLineChecker(macNumber(1, i), at[i]));
    // Two of them already work for a server, as in a shop that is up and running.
    for (int i = 2; i <= 3; ++i)
        shop[i].settings = {{"DI", "192.168.1.10"}, {"GI", "192.168.1.1"}, {"NM", "255.255.255.0"}};

    CheckerConfig twoLineMode = twoLineChecker(macNumber(1, 4), at[4]);
    twoLineMode.type = '2';
    CheckerConfig threeLineMode = twoLineChecker(macNumber(1, 5), at[5]);
    threeLineMode.type = '2';
    threeLineMode.threeLineMode = true;
    CheckerConfig erroneous = twoLineChecker(macNumber(1, 6), at[6]);
    erroneous.settingsError = true;
    CheckerConfig silentOnFrames = twoLineChecker(macNumber(1, 7), at[7]);
    silentOnFrames.faults.silentOnFrames = true;
    // A careful shop's checker: its module denies every login but its own password's.
    CheckerConfig protectedModule = twoLineChecker(macNumber(1, 10), at[8]);
    protectedModule.password = kDemoShopPassword;
    protectedModule.settings = shop[2].settings;
    // Another careful shop's checker, with a password of its own: both are needed.
    CheckerConfig secondProtected = twoLineChecker(macNumber(1, 11), at[9]);
    secondProtected.password = kDemoShopSecondPassword;
    secondProtected.settings = shop[2].settings;
    // Switched off right after it answered the search: listed, and silent to everything after.
    CheckerConfig switchedOff = twoLineChecker(macNumber(1, 12), at[10]);
    // An empty answer with -1 means silence for good. "X" is left out on purpose of the list: it
    // still gets its echo, so the checker shows up in a search. The silent fault would suppress
    // that answer too.
    for (const char* command : {"L", "G", "S", "I", "E", "A"})
        switchedOff.faults.answerRules << AnswerRule{command, QByteArray(), -1};
    switchedOff.faults.silentOnFrames = true;
    shop << twoLineMode << threeLineMode << erroneous << silentOnFrames << protectedModule << secondProtected
         << switchedOff;
    return shop;
}

} // namespace sim
