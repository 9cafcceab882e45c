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
    parser.addOption(portOpt);
    parser.addOption(seedOpt);
    parser.process(app);

    Demo::School school(parser.value(seedOpt).toUInt());
    Demo::Router router;
    Demo::addAllRoutes(router);

    Httpd::Server server;
    server.setHandler([&](const Httpd::Request &req, Httpd::Responder *resp) {
        router.dispatch(req, resp, school);
    });
    if (!server.listen(static_cast<quint16>(parser.value(portOpt).toUInt()))) {
        std::fprintf(stderr, "[demo] cannot listen on 127.0.0.1:%s\n", qPrintable(parser.value(portOpt)));
        return 1;
    }
    std::printf("LISTENING %s\n", server.baseUrl().constData());
    std::fflush(stdout);
    std::fprintf(stderr, "[demo] school service on %s (staff admin@lumera.demo / demo-admin, student student@lumera.demo / demo-student)\n",
                 server.baseUrl().constData());
    return app.exec();
}
