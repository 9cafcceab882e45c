// The demo school service: speaks the school's API on 127.0.0.1 with a
// generated sample school. Not part of the product.
#include "Routes.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("lumera-demo"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Demo school service for the Lumera client"));
    parser.addHelpOption();
    QCommandLineOption portOpt(QStringLiteral("port"), QStringLiteral("Port on 127.0.0.1 (0 picks a free one)."),
                               QStringLiteral("port"), QStringLiteral("8765"));
    QCommandLineOption seedOpt(QStringLiteral("seed"), QStringLiteral("Seed of the generated school."),
                               QStringLiteral("seed"), QStringLiteral("20261216"));
    QCommandLineOption scaleOpt(QStringLiteral("scale"),
                                QStringLiteral("Multiplies the clients, dialogs and payments (a school of real size)."),
                                QStringLiteral("N"), QStringLiteral("1"));
    parser.addOption(portOpt);
    parser.addOption(seedOpt);
    parser.addOption(scaleOpt);
    parser.process(app);

    bool scaleOk = false;
    const int scale = parser.value(scaleOpt).toInt(&scaleOk);
    // The flag catches text that is no whole number, such as "2x", and the bounds catch 0 and 101.
    if (!scaleOk || scale < 1 || scale > 100) {
        std::fprintf(stderr, "[demo] --scale takes a whole number from 1 to 100\n");
        return 1;
    }
    Demo::School school(parser.value(seedOpt).toUInt(), scale);
    Demo::Router router;
    Demo::addAllRoutes(router);

    // Declared after the school and the router, so it is destroyed before them and its handler's
    // references stay valid.
    Httpd::Server server;
    server.setHandler([&](const Httpd::Request &req, Httpd::Responder *resp) {
        router.dispatch(req, resp, school);
    });
    if (!server.listen(static_cast<quint16>(parser.value(portOpt).toUInt()))) {
        std::fprintf(stderr, "[demo] cannot listen on 127.0.0.1:%s\n", qPrintable(parser.value(portOpt)));
        return 1;
    }
    // With port 0 the real port is known only after listen, so the address comes from the server
    // and not from the option. The flush matters when stdout is a pipe: the line would otherwise
    // sit in the buffer while exec() runs.
    std::printf("LISTENING %s\n", server.baseUrl().constData());
    std::fflush(stdout);
    std::fprintf(stderr, "[demo] school service on %s (staff admin@lumera.demo / demo-admin, student student@lumera.demo / demo-student)\n",
                 server.baseUrl().constData());
    return app.exec();
}
