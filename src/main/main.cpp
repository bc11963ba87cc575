#include "app/LanOptions.h"
#include "spr.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QMessageBox>
#include <QScreen>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("checkerconf"));
    QApplication::setApplicationVersion(QStringLiteral(CHECKERCONF_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Konfiguracja sieciowych sprawdzarek cen w sieci LAN."));
    parser.addHelpOption();
    parser.addVersionOption();
    // The two positional parameters are this computer's address and mask, offered
    // to the configuration dialog's detection button.
    parser.addPositionalArgument(QStringLiteral("ip"), QStringLiteral("Adres IP tego komputera (opcjonalny)."),
                                 QStringLiteral("[ip"));
    parser.addPositionalArgument(QStringLiteral("maska"), QStringLiteral("Maska podsieci tego komputera."),
                                 QStringLiteral("maska]"));
    LanOptions lan;
    lan.addTo(parser);
    parser.process(app);

    QString error;
    if (!lan.read(parser, &error) || !lan.startSimulation(&app, &error)) {
        QMessageBox::critical(nullptr, QStringLiteral("checkerconf"), error);
        return 2;
    }

    TForm1 form(lan.settings());
    form.adjustSize();
    if (const QScreen* screen = form.screen())
        form.move(screen->availableGeometry().center() - form.rect().center());
    form.show();
    // Without a window manager nothing activates the window, and the first refresh waits for that.
    form.activateWindow();
    return app.exec();
}
