#pragma once

#include <QCoreApplication>
#include <QMessageBox>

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

} // namespace controls
