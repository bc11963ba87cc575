#pragma once

// What the widget tests share: answering a modal message box as a user would,
// showing a dialog until it is the active window, and walking a window with Tab.

#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <memory>

// What a screen reader announces at each press of Tab, starting with the
// control that has the focus, until the focus is back there: the accessible
// name of each control the focus lands on, or a note when it lands on one that
// does not report the focus.
inline QStringList tabWalk(int limit = 40)
{
    QStringList names;
    QWidget* const start = QApplication::focusWidget();
    QWidget* current = start;
    while (current && names.size() < limit) {
        QAccessibleInterface* control = QAccessible::queryAccessibleInterface(current);
        if (control && control->state().focused)
            names << control->text(QAccessible::Name);
        else
            names << QStringLiteral("(focus not shown: %1)").arg(current->objectName());
        QTest::keyClick(current, Qt::Key_Tab);
        current = QApplication::focusWidget();
        if (current == start)
            break;
    }
    return names;
}

// Closes the next message box that opens (or every one, when told to keep
// going), remembering the caption, text and owner window of the last. Stops
// looking when it goes out of scope.
struct BoxCloser {
    QString caption;
    QString text;
    QPointer<QWidget> parent;
    bool seen = false;
    int closed = 0;
    bool keepGoing = false;
    std::unique_ptr<QTimer> poll;

    void arm()
    {
        poll = std::make_unique<QTimer>();
        poll->setInterval(5);
        QObject::connect(poll.get(), &QTimer::timeout, poll.get(), [this] {
            // Like a user, answer the box only once it is up and has the focus.
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box && QApplication::activeWindow() == box) {
                caption = box->windowTitle();
                text = box->text();
                parent = box->parentWidget();
                seen = true;
                ++closed;
                if (!keepGoing)
                    poll->stop();
                box->button(QMessageBox::Ok)->click();
            }
        });
        poll->start();
    }
};

inline bool showActive(QDialog& dialog)
{
    dialog.show();
    dialog.activateWindow();
    return QTest::qWaitFor([&dialog] { return QApplication::activeWindow() == &dialog; });
}
