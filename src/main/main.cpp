#include "MainWindow.h"
#include "app/CommandLine.h"
#include "app/LanOptions.h"
#include "dialogs/ConfigurationDialog.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QIcon>
#include <QMessageBox>
#include <QScreen>
#include <QSettings>

#include <cstring>
#include <iostream>
#include <memory>

namespace {
void describe(QCommandLineParser& parser, LanOptions& lan)
{
    QCoreApplication::setApplicationName(QStringLiteral("checkerconf"));
    QCoreApplication::setApplicationVersion(QStringLiteral(CHECKERCONF_VERSION));
    parser.setApplicationDescription(QStringLiteral("Konfiguracja sieciowych sprawdzarek cen w sieci LAN."));
    commandline::addHelpAndVersion(parser);
    // The two positional parameters are this computer's address and mask, offered
    // to the configuration dialog's detection button.
    parser.addPositionalArgument(
        QStringLiteral("ip"), QStringLiteral("Adres IP tego komputera (opcjonalny)."), QStringLiteral("[ip"));
    parser.addPositionalArgument(QStringLiteral("maska"), QStringLiteral("Maska podsieci tego komputera."),
                                 QStringLiteral("maska]"));
    lan.addTo(parser);
}

// The menu's icon in every size packaging/icons has; the desktop file name lets a
// Wayland compositor match the window to its menu entry and icon.
void setProgramIcon(QApplication& app)
{
    QIcon icon;
    for (const QString& file : QDir(QStringLiteral(":/icons")).entryList(QDir::Files))
        icon.addFile(QStringLiteral(":/icons/") + file);
    app.setWindowIcon(icon);
    QGuiApplication::setDesktopFileName(QStringLiteral("checkerconf"));
}

// --help and --version print and end; they must work where no display is.
bool onlyPrints(int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i) {
        for (const char* flag : {"-h", "--help", "-v", "--version"}) {
            if (std::strcmp(argv[i], flag) == 0)
                return true;
        }
    }
    return false;
}
} // namespace

int main(int argc, char* argv[])
{
    if (onlyPrints(argc, argv)) {
        QCoreApplication app(argc, argv);
        commandline::installPolishTranslations(app);
        QCommandLineParser parser;
        LanOptions lan;
        describe(parser, lan);
        parser.process(app);
        commandline::handleHelpAndVersion(parser);
        return 0;
    }

    QApplication app(argc, argv);
    setProgramIcon(app);
    commandline::installPolishTranslations(app);
    QCommandLineParser parser;
    LanOptions lan;
    describe(parser, lan);
    parser.process(app);

    QString error;
    if (!lan.read(parser, &error) || !lan.startSimulation(&app, &error)) {
        std::cerr << qPrintable(error) << std::endl;
        QMessageBox::critical(nullptr, QStringLiteral("checkerconf"), error);
        return 2;
    }

    TForm1 form(lan.settings());
    form.setDetectionSources(parser.positionalArguments(), lan.systemSettings());
    const bool placed = form.rememberPlacementIn(std::make_unique<QSettings>(
        QSettings::UserScope, QCoreApplication::applicationName(), QCoreApplication::applicationName()));
    if (const QScreen* screen = form.screen(); screen && !placed) {
        // No wider than the screen: a column may then need the scroll bar.
        form.resize(form.size().boundedTo(screen->availableGeometry().size()));
        form.move(screen->availableGeometry().center() - form.rect().center());
    }
    form.show();
    // Without a window manager nothing activates the window, and the first refresh waits for that.
    form.activateWindow();
    return app.exec();
}
