#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QList>

#include <cstddef>
#include <cstdint>

// What every target is built around: libFuzzer calls it with each input, and
// the replay program, built without libFuzzer, with each file it is given.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace fuzz {

inline QByteArray bytes(const std::uint8_t* data, std::size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

// One input as several fields: separated by `separator`, the last one running to the end.
inline QList<QByteArray> fields(const std::uint8_t* data, std::size_t size, char separator = '\n')
{
    return bytes(data, size).split(separator);
}

// For the targets whose code needs a Qt application: made at the first input, kept to the end.
inline QCoreApplication& application()
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// A broken promise of the code under test: libFuzzer and the replay both see a crash.
inline void require(bool holds)
{
    if (!holds)
        __builtin_trap();
}

} // namespace fuzz
