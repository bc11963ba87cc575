// The notes file: what it takes, and that no file of anyone else's is ever
// lost to it: one not ours is set aside whole, one of a later version is
// left alone and not written.

#include "config/CheckerNotes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Checks how a notes file is loaded, set aside and written, with a fresh temporary folder for each
// row. One table puts a file, a folder, a link or nothing at the notes path, loads it, looks in
// the folder for what was set aside, and then sets a note through the loaded object. The other
// stores a first note, tries to replace it and loads the path again, so the result is judged by
// what reached the disk. Both look notes up under this address.
const QString kMac = QStringLiteral("0.36.119.10.10.20");
} // namespace

// Qt Test fills the table from a _data slot and then runs the slot of the same name once per row,
// so the two names must stay paired.
class TstCheckerNotes : public QObject {
    Q_OBJECT
private slots:
    void loadKeepsEveryFile_data();
    void loadKeepsEveryFile();
    void notesAreOneShortLine_data();
    void notesAreOneShortLine();
};

void TstCheckerNotes::loadKeepsEveryFile_data()
{
    QTest::addColumn<QByteArray>("content"); // "<folder>", "<link>" or the file's bytes; null: no file
    QTest::addColumn<QString>("note");       // the note read for kMac
    QTest::addColumn<bool>("setAside");
    QTest::addColumn<bool>("writable");
    const QByteArray ours =
        R"({"format": "checkerconf-opisy", "version": 1, "notes": {"0.36.119.10.10.20": "Kasa 3"}})";
    QTest::newRow("none yet") << QByteArray() << "" << false << true;
    QTest::newRow("ours") << ours << "Kasa 3" << false << true;
    QTest::newRow("not JSON") << QByteArray("Kasa 3;0.36.119.10.10.20\n") << "" << true << true;
    QTest::newRow("JSON of something else") << QByteArray(R"({"notes": {}})") << "" << true << true;
    // The first 40 bytes end inside the "version" key, just before its closing quote, so the text
    // breaks off in the middle of a JSON string.
    QTest::newRow("cut short") << ours.left(40) << "" << true << true;
    // The same address as kMac, but in hexadecimal with colons: 24 is 36, 77 is 119, 0A is 10 and
    // 14 is 20. One key in this form is enough to have the whole file set aside.
    QTest::newRow("a MAC not as the modules give it")
        << QByteArray(
               R"({"format": "checkerconf-opisy", "version": 1, "notes": {"00:24:77:0A:0A:14": "Kasa"}})")
        << "" << true << true;
    // The raw literal keeps the backslash and the n as two characters, so the file is valid JSON
    // and the line break appears only once the note is decoded.
    QTest::newRow("a note of two lines")
        << QByteArray(
               R"({"format": "checkerconf-opisy", "version": 1, "notes": {"0.36.119.10.10.20": "a\nb"}})")
        << "" << true << true;
    // The one row that is neither set aside nor writable: the format is known, only the version
    // number is higher.
    QTest::newRow("a later version") << QByteArray(
                                            R"({"format": "checkerconf-opisy", "version": 2, "notes": {}})")
                                     << "" << false << false;
    QTest::newRow("a folder") << QByteArray("<folder>") << "" << true << true;
    QTest::newRow("a link to another file") << QByteArray("<link>") << "" << true << true;
}

void TstCheckerNotes::loadKeepsEveryFile()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, note);
    QFETCH(bool, setAside);
    QFETCH(bool, writable);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("opisy.json"));
    const QString elsewhere = dir.filePath(QStringLiteral("inny.txt"));
    // The bracketed markers are compared first, as they are not file contents. A null array
    // creates nothing, which leaves the path free.
    if (content == "<folder>") {
        QVERIFY(QDir().mkpath(path));
    } else if (content == "<link>") {
#ifdef Q_OS_WIN
        // QSKIP leaves the function here, so the rest of the row does not run on Windows.
        QSKIP("A link is a shortcut file on Windows");
#endif
        QFile other(elsewhere);
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.write("cudzy plik\n");
        other.close();
        QVERIFY(QFile::link(elsewhere, path));
    } else if (!content.isNull()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    QString message;
    config::CheckerNotes notes = config::CheckerNotes::load(path, &message);
    QCOMPARE(notes.note(kMac), note);
    QCOMPARE(notes.writable(), writable);
    // AllEntries makes folders count as well as files, as the thing set aside may be a folder.
    const QStringList aside =
        QDir(dir.path())
            .entryList({QStringLiteral("opisy-nieznany-*.json")}, QDir::AllEntries | QDir::System);
    QCOMPARE(aside.size(), setAside ? 1 : 0);
    // A message is due in two cases: something was set aside, or the file may not be written. A
    // missing file and one of our own load silently.
    QCOMPARE(message.isEmpty(), !setAside && writable);
    if (setAside)
        QVERIFY2(message.contains(QDir::toNativeSeparators(dir.filePath(aside[0]))), qPrintable(message));
    // What was set aside is as it was.
    if (setAside && !content.startsWith('<')) {
        // The two marker rows are left out, as their content column holds no bytes that were ever
        // in a file.
        QFile file(dir.filePath(aside[0]));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), content);
    }

    QString error;
    // Setting aside frees the path, so a note can be set even after an unknown file was found
    // there. Only the later version refuses.
    QCOMPARE(notes.set(kMac, QStringLiteral("Nabiał"), &error), writable);
    if (!writable) {
        QVERIFY2(error.contains(QStringLiteral("nowszy program")), qPrintable(error));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), content);
        return;
    }
    // Loads from the disk again, not from the object in memory. The same message variable is
    // passed, so load must also clear the text left by the first call in the rows that set
    // something aside.
    QCOMPARE(config::CheckerNotes::load(path, &message).note(kMac), QStringLiteral("Nabiał"));
    QVERIFY(message.isEmpty());
    // Had the note been written through the link, these bytes would have been replaced.
    if (content == "<link>") {
        QFile other(elsewhere);
        QVERIFY(other.open(QIODevice::ReadOnly));
        QCOMPARE(other.readAll(), QByteArray("cudzy plik\n"));
    }
}

void TstCheckerNotes::notesAreOneShortLine_data()
{
    QTest::addColumn<QString>("note");
    QTest::addColumn<QString>("refusal"); // empty: kept
    QTest::addColumn<QString>("kept");
    QTest::newRow("plain") << "Kasa 3"
                           << ""
                           << "Kasa 3";
    QTest::newRow("spaces around") << "  Nabiał, regał 7 "
                                   << ""
                                   << "Nabiał, regał 7";
    // The letter takes two bytes in UTF-8, so this note has 120 bytes and still fits: the limit is
    // not counted in bytes.
    QTest::newRow("60 characters") << QString(60, QChar(0x0105)) << "" << QString(60, QChar(0x0105));
    // Counted as people count them: a letter outside the basic plane is one.
    QTest::newRow("60 characters, two units each")
        << QString::fromUcs4(QList<char32_t>(60, 0x1F34E).data(), 60) << ""
        << QString::fromUcs4(QList<char32_t>(60, 0x1F34E).data(), 60);
    QTest::newRow("61 characters") << QString(61, QLatin1Char('x'))
                                   << "Opis może mieć najwyżej 60 znaków (ten ma 61)."
                                   << "";
    QTest::newRow("a tab") << "Kasa\t3"
                           << "Opis musi być jednym wierszem"
                           << "";
    QTest::newRow("a line break") << "Kasa\n3"
                                  << "Opis musi być jednym wierszem"
                                  << "";
    // U+2028 is no ASCII control character but still separates lines, so a check for control codes
    // below 32 alone would let it through.
    QTest::newRow("a line separator") << QStringLiteral("Kasa\u20283") << "Opis musi być jednym wierszem"
                                      << "";
    QTest::newRow("an escape") << "Kasa \x1b[2J"
                               << "Opis musi być jednym wierszem"
                               << "";
    // Spaces are trimmed before the note is judged, so nothing remains, and that removes the
    // earlier note without an error.
    QTest::newRow("empty: cleared") << "   "
                                    << ""
                                    << "";
}

void TstCheckerNotes::notesAreOneShortLine()
{
    QFETCH(QString, note);
    QFETCH(QString, refusal);
    QFETCH(QString, kept);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("opisy.json"));
    QString error;
    // The earlier note tells a refusal, which must leave "Stary" in place, from a note that was
    // cleared.
    QVERIFY(config::SetNote(path, kMac, QStringLiteral("Stary"), &error));
    QCOMPARE(config::SetNote(path, kMac, note, &error), refusal.isEmpty());
    // Only the start of a refusal is compared, so its text may go on after the part in the table.
    QVERIFY2(refusal.isEmpty() ? error.isEmpty() : error.startsWith(refusal), qPrintable(error));
    QString message;
    QCOMPARE(config::CheckerNotes::load(path, &message).note(kMac),
             refusal.isEmpty() ? kept : QStringLiteral("Stary"));
}

QTEST_GUILESS_MAIN(TstCheckerNotes)
#include "tst_checkernotes.moc"
