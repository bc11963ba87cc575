#pragma once

#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>

#include <functional>

namespace controls {

// The box in which the program tells the technician something: captioned with
// the program's name, one "OK", modal over `owner`. `prepare` may mark the box
// before it is shown.
inline void showInformationBox(QWidget* owner, const QString& text,
                               QMessageBox::Icon icon = QMessageBox::NoIcon,
                               const std::function<void(QMessageBox&)>& prepare = {})
{
    QMessageBox box(icon, QCoreApplication::applicationName(), text, QMessageBox::Ok, owner);
    if (prepare)
        prepare(box);
    box.exec();
}

// A question before a step that may cut a device off: "Tak" or "Nie", modal
// over `owner`, captioned as the information boxes are. "Nie" is the default
// and Esc, so that Enter pressed out of habit changes nothing.
inline bool askYesNo(QWidget* owner, const QString& text)
{
    QMessageBox box(QMessageBox::Question, QCoreApplication::applicationName(), text,
                    QMessageBox::Yes | QMessageBox::No, owner);
    // Whether or not Qt's own Polish texts are installed.
    box.button(QMessageBox::Yes)->setText(QStringLiteral("&Tak"));
    box.button(QMessageBox::No)->setText(QStringLiteral("&Nie"));
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

} // namespace controls
