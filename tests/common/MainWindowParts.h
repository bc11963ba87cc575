/*
 * Typed lookups into a live TForm1, made afresh at every call, with nothing cached and ownership
 * left with the form. Controls are matched by type and object name among the central widget's
 * direct children, dialogs by type alone among the form's. A lookup that finds nothing stops at
 * Q_ASSERT; where asserts are compiled out, the caller gets null.
 */
#pragma once

// The main window's controls as a user and a screen reader find them: by the
// object names they carry, not through the window's members, which are its own.
#include "dialogs/ChangeIpDialog.h"
#include "dialogs/ConfigurationDialog.h"
#include "dialogs/NumberAllDialog.h"
#include "main/MainWindow.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>

template <typename Widget> Widget* controlOf(TForm1& form, const char* name)
{
    // Both the name and the type must match, and a control nested deeper, say inside a frame, is
    // not found.
    auto* found =
        form.centralWidget()->findChild<Widget*>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly);
    Q_ASSERT(found);
    return found;
}

template <typename Dialog> Dialog* dialogOf(TForm1& form)
{
    // No name is given, so the form should hold one direct child of each dialog type: with two,
    // the first found would be returned.
    auto* found = form.findChild<Dialog*>(QString(), Qt::FindDirectChildrenOnly);
    Q_ASSERT(found);
    return found;
}

// clang-format off
inline CheckerList* lvIP(TForm1& form) { return controlOf<CheckerList>(form, "lvIP"); }
inline QPushButton* bPobierzIP(TForm1& form) { return controlOf<QPushButton>(form, "bPobierzIP"); }
inline QPushButton* bZmienIP(TForm1& form) { return controlOf<QPushButton>(form, "bZmienIP"); }
inline QPushButton* Button2(TForm1& form) { return controlOf<QPushButton>(form, "Button2"); }
inline QPushButton* bUstaw(TForm1& form) { return controlOf<QPushButton>(form, "bUstaw"); }
inline QPushButton* bUstawWsz(TForm1& form) { return controlOf<QPushButton>(form, "bUstawWsz"); }
inline QFrame* Bevel1(TForm1& form) { return controlOf<QFrame>(form, "Bevel1"); }
inline QLabel* Image1(TForm1& form) { return controlOf<QLabel>(form, "Image1"); }
inline QLabel* Image2(TForm1& form) { return controlOf<QLabel>(form, "Image2"); }
inline QLabel* Label5(TForm1& form) { return controlOf<QLabel>(form, "Label5"); }
inline QLabel* Label1(TForm1& form) { return controlOf<QLabel>(form, "Label1"); }
inline TForm2* Form2(TForm1& form) { return dialogOf<TForm2>(form); }
inline TForm3* Form3(TForm1& form) { return dialogOf<TForm3>(form); }
inline TForm5* Form5(TForm1& form) { return dialogOf<TForm5>(form); }
// clang-format on
