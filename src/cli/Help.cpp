/*
 * Builds the Polish help texts as plain strings; nothing is printed here. Prose goes through one
 * word wrapper that aims at 79 columns, so padded parts have to stay outside the text it splits. A
 * command's help joins its description with the record keys its columns declare, while the general
 * help lists the commands it is given and leaves the layout of the options to a
 * QCommandLineParser.
 */
#include "Help.h"

#include "Command.h"
#include "Records.h"

#include <QCommandLineParser>

namespace cli {

namespace {

// The command's own introduction wins; without one, perChecker picks between one object per
// checker and a single object.
QString recordsHelp(const Command& command)
{
    const QString introduction =
        !command.recordsIntroduction.isEmpty() ? command.recordsIntroduction
        : command.perChecker
            ? QStringLiteral("Z --json: tablica JSON, jeden obiekt na każdą sprawdzarkę, której "
                             "polecenie dotyczyło, z kluczami:")
            : QStringLiteral("Z --json: tablica JSON z jednym obiektem o kluczach:");
    QString text = wrapped(introduction) + QLatin1Char('\n');
    // The label takes 2 + 11 + 1 = 14 characters, which leaves 65 for the description. A key
    // longer than 11 is not cut, it widens its own label.
    for (const Column& column : recordColumns(command))
        text += labelled(QStringLiteral("  %1 ").arg(column.key.leftJustified(11)), column.description) +
                QLatin1Char('\n');
    return text + wrapped(QStringLiteral("Z --csv: te same klucze w tej kolejności jako nagłówek, potem "
                                         "wiersz na obiekt."));
}

} // namespace

QString labelled(const QString& label, const QString& text)
{
    const qsizetype width = 79 - label.size();
    QStringList lines;
    QString line;
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // At width 65 a line of 60 still takes a 4-letter word (60 + 1 + 4 = 65) but not a
        // 5-letter one. The isEmpty test lets an overlong word stand alone on its line instead of
        // putting an empty line before it.
        if (!line.isEmpty() && line.size() + 1 + word.size() > width) {
            lines << line;
            line.clear();
        }
        line += (line.isEmpty() ? QString() : QStringLiteral(" ")) + word;
    }
    // Also reached for empty text, where the result is the label alone.
    lines << line;
    return label + lines.join(QLatin1Char('\n') + QString(label.size(), QLatin1Char(' ')));
}

QString wrapped(const QString& text)
{
    // Empty parts are kept here, so a blank line between paragraphs survives.
    QStringList paragraphs = text.split(QLatin1Char('\n'));
    for (QString& paragraph : paragraphs)
        paragraph = labelled(QString(), paragraph);
    return paragraphs.join(QLatin1Char('\n'));
}

QString commandDescription(const Command& command)
{
    return wrapped(command.description) + QStringLiteral("\n\n") + recordsHelp(command);
}

// The parser's own usage line names the program as it was started.
QString helpWithUsage(const QCommandLineParser& parser, const QString& synopsis)
{
    // Everything up to the first line break is replaced; with no break, indexOf gives -1 and
    // mid(0) keeps the whole text.
    const QString text = parser.helpText();
    return QStringLiteral("Użycie: %1 %2 [opcje]\n").arg(kProgram, synopsis) +
           text.mid(text.indexOf('\n') + 1);
}

QString generalHelp(const QList<const Command*>& commands)
{
    // Only the sentence is wrapped: splitting at spaces would destroy the padding of the command
    // list added below.
    QString description = wrapped(QStringLiteral("Konfiguracja sieciowych sprawdzarek cen z terminala lub "
                                                 "skryptu, tymi samymi funkcjami co okno programu.")) +
                          QStringLiteral("\n\nPolecenia:\n");
    for (const Command* command : commands)
        description += QStringLiteral("  %1%2\n").arg(command->synopsis.leftJustified(24), command->summary);
    description +=
        QLatin1Char('\n') +
        wrapped(QStringLiteral("Każde polecenie wypisuje tabelę, a z --json lub --csv jeden rekord na "
                               "sprawdzarkę: adres, MAC (także szesnastkowo), wynik jako stały klucz "
                               "angielski, komunikat po polsku i wartości zapisane lub odczytane.\n"
                               "Wyniki (outcome): %1\n"
                               "MAC: 0.36.119.10.10.20, 00:24:77:0A:0A:14 albo 00-24-77-0A-0A-14.\n"
                               "Kody wyjścia: 0 sukces; 1–5 kod błędu urządzenia przy pierwszym "
                               "niepowodzeniu, taki sam dla rekordu i polecenia (3 odmowa dostępu, 4 "
                               "brak odpowiedzi, także pod nowym adresem); 64 błędne użycie albo "
                               "wartość odrzucona przed wysłaniem; 69 detect nie wykrył ustawień; 73 nie "
                               "zapisano kopii ustawień ani dziennika zmian (niczego nie wysłano), opisu "
                               "albo raportu.\n"
                               "Opcje i rekordy polecenia: %2 POLECENIE --help")
                    .arg(kOutcomeKeys, kProgram));
    // This parser is given no arguments to parse: it only lays out the two options under the
    // description.
    QCommandLineParser parser;
    parser.setApplicationDescription(description);
    parser.addOption(commonOptions().constFirst());
    parser.addOption(
        {{QStringLiteral("v"), QStringLiteral("version")}, QStringLiteral("Wyświetla wersję programu.")});
    return helpWithUsage(parser, QStringLiteral("POLECENIE"));
}

} // namespace cli
