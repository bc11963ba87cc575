// A widget changed hundreds of times a second is painted at most once a frame,
// always ends showing its latest state, and is never left unable to paint.
#include "controls/FramePainter.h"

#include <QLabel>
#include <QTest>

namespace {
struct PaintCounter : QObject {
    int paints = 0;
    QString shown;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            ++paints;
            shown = static_cast<QLabel*>(watched)->text();
        }
        return false;
    }
};
} // namespace

class TstFramePainter : public QObject {
    Q_OBJECT
private slots:
    void manyChangesOnePaint();
};

void TstFramePainter::manyChangesOnePaint()
{
    QLabel label;
    label.resize(200, 20);
    label.show();
    QVERIFY(QTest::qWaitForWindowExposed(&label));
    PaintCounter counter;
    label.installEventFilter(&counter);
    controls::FramePainter painter(&label);

    for (int i = 1; i <= 200; ++i) {
        painter.change([&] { label.setText(QStringLiteral("Sprawdzarka %1 z 200").arg(i)); });
        // What a screen reader reads is the latest text at once.
        QCOMPARE(label.text(), QStringLiteral("Sprawdzarka %1 z 200").arg(i));
        QCoreApplication::processEvents();
    }
    QTRY_COMPARE(counter.shown, QStringLiteral("Sprawdzarka 200 z 200"));
    // 200 changes, each followed by a turn of the event loop, in far less than 200 frames.
    QVERIFY2(counter.paints < 50, qPrintable(QString::number(counter.paints)));
    QVERIFY(label.updatesEnabled());

    // A change made after the painter's last frame is painted too.
    const int before = counter.paints;
    label.setText(QStringLiteral("Ponumerowano 200 z 200 sprawdzarek"));
    QTRY_VERIFY(counter.paints > before);
    QCOMPARE(counter.shown, QStringLiteral("Ponumerowano 200 z 200 sprawdzarek"));
}

QTEST_MAIN(TstFramePainter)
#include "tst_framepainter.moc"
