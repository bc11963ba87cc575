#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The password that protects a module: what the module keeps, and where the
// tool takes it from. It lives in memory for the run only and is never shown.
namespace config {

// The longest password a module keeps.
inline constexpr int kMaxModulePasswordLength = 8;

// Why a module cannot be given or logged in with `password`: too long, or a
// character that is not printable ASCII (a module compares bytes, and another
// computer's code page would give a Polish letter other bytes), or "/", which
// would cut the address assignment's fields apart. Nothing when it
// can be used; the empty password (the modules' factory one) always can.
std::optional<QString> ModulePasswordRefusal(const QString& password);

// The password in a file: its first line, without the line's end. Nothing,
// with `error` set (Polish, the file named), when it is not a regular file
// (a named pipe would block), cannot be read, or its first line is empty.
std::optional<QString> ReadPasswordFile(const QString& path, QString* error);

// The passwords in a file, one a line, without the lines' ends; empty lines
// are passed over. Nothing, with `error` set, when it cannot be read or a
// password in it cannot be used (the line named, never the password).
std::optional<QStringList> ReadPasswordList(const QString& path, QString* error);

} // namespace config
