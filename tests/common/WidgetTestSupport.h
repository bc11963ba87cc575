#pragma once

// What the widget tests share: answering a modal message box as a user would,
// showing a dialog until it is the active window, and walking a window with Tab.

#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QFontInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

// Whether `widget` is drawn in a face the windows were laid out for (or one
// of its metric twins): a width fixed in pixels holds only there; in another
// face a text must be whole instead.
inline bool inTheLayoutsFace(const QWidget* widget)
{
    const QString family = QFontInfo(widget->font()).family();
    return family == QLatin1String("Microsoft Sans Serif") || family == QLatin1String("Liberation Sans") ||
           family == QLatin1String("Arial");
}

// The faces the test run offers (see tests/CMakeLists.txt): "layout" for the
// faces the windows were laid out for, "dejavu" for DejaVu alone, empty where
// the machine chooses (Windows).
inline QString fontsOfTheRun()
{
    return qEnvironmentVariable("CHECKERCONF_TEST_FONTS");
}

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

// The button of `window` whose caption, without its mnemonic's "&", is `title`.
inline QAbstractButton* buttonTitled(QWidget* window, const QString& title)
{
    const QList<QAbstractButton*> buttons = window->findChildren<QAbstractButton*>();
    for (QAbstractButton* button : buttons) {
        if (button->isVisible() && QString(button->text()).remove(u'&') == title)
            return button;
    }
    return nullptr;
}

// What a window that asks "Tak" or "Nie" says: a message box's text, or the
// texts of a dialog's labels, one a line.
inline QString questionText(QWidget* window)
{
    if (auto* box = qobject_cast<QMessageBox*>(window))
        return box->text();
    QStringList lines;
    const QList<QLabel*> labels = window->findChildren<QLabel*>();
    for (const QLabel* label : labels) {
        if (label->isVisible() && !label->text().isEmpty())
            lines << label->text();
    }
    return lines.join(u'\n');
}

// Closes the next message box that opens (or every one, when told to keep
// going), remembering the caption, text and owner window of the last. A
// question ("Tak" or "Nie") on the way is no such box: it is answered in the
// order of `answers` ("Tak" once they run out) and its text kept in
// `questions`. Stops looking when it goes out of scope.
struct BoxCloser {
    QString caption;
    QString text;
    QString details; // the box's "Pokaż szczegóły…" text
    // Every box closed, in order: its text, and whether it showed the error icon.
    QStringList informed;
    QStringList errors;
    QPointer<QWidget> parent;
    bool seen = false;
    int closed = 0;
    bool keepGoing = false;
    QStringList answers;
    QStringList questions;
    std::unique_ptr<QTimer> poll;

    void arm()
    {
        poll = std::make_unique<QTimer>();
        poll->setInterval(5);
        QObject::connect(poll.get(), &QTimer::timeout, poll.get(), [this] {
            // Like a user, answer the box only once it is up and has the focus.
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || QApplication::activeWindow() != modal)
                return;
            if (buttonTitled(modal, QStringLiteral("Tak"))) {
                questions << questionText(modal);
                const QString answer = answers.isEmpty() ? QStringLiteral("Tak") : answers.takeFirst();
                buttonTitled(modal, answer)->click();
                return;
            }
            auto* box = qobject_cast<QMessageBox*>(modal);
            if (box) {
                caption = box->windowTitle();
                text = box->text();
                details = box->detailedText();
                parent = box->parentWidget();
                (box->icon() == QMessageBox::Critical ? errors : informed) << text;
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

// Answers the next modal dialog of type Dialog as a user would, once it is up:
// `answer` gets it, once. Stops looking when the returned timer goes.
template <typename Dialog> std::unique_ptr<QTimer> answerWhenShown(std::function<void(Dialog*)> answer)
{
    auto poll = std::make_unique<QTimer>();
    poll->setInterval(5);
    QTimer* timer = poll.get();
    QObject::connect(timer, &QTimer::timeout, timer, [timer, answer] {
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        timer->stop();
        answer(dialog);
    });
    poll->start();
    return poll;
}
