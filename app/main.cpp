// The Lumera desktop client.
#include "base/Config.h"

#include <QApplication>
#include <QLabel>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral(LUMERA_APP_NAME));
    QApplication::setApplicationVersion(QStringLiteral(LUMERA_APP_VERSION));
    QLabel label(QStringLiteral("Lumera — клиент в разработке.\nСервис: %1").arg(Lumera::Config::instance().baseURL));
    label.setMinimumSize(480, 360);
    label.setAlignment(Qt::AlignCenter);
    label.show();
    return app.exec();
}
