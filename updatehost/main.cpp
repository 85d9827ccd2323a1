// lumawell-updatehost: installs the updates Lumawell handed off, then starts Lumawell again.
// Its only argument is the path of the hand-off manifest.
#include "host.h"

#include <QCoreApplication>
#include <QFile>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 2) {
        qWarning("usage: lumawell-updatehost <manifest>");
        return 2;
    }
    QFile file(arguments[1]);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning("updatehost: cannot read %s: %s", qUtf8Printable(arguments[1]), qUtf8Printable(file.errorString()));
        return 1;
    }
    QString error;
    const std::optional<luma::updatehost::Plan> plan = luma::updatehost::read_plan(file.readAll(), error);
    if (!plan) {
        qWarning("updatehost: invalid manifest %s: %s", qUtf8Printable(arguments[1]), qUtf8Printable(error));
        return 1;
    }
    return luma::updatehost::carry_out(*plan) ? 0 : 1;
}
