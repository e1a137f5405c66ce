// A second start of the program in miniature: claims the instance at the server path
// given first and hands it the remaining arguments.
// Exit status: 0 handed off, 3 became the running instance, 1 failed, 64 misuse.
#include "KivoraPlatform/SingleInstance/SingleInstance.h"

#include <QCoreApplication>

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QStringList arguments = application.arguments().mid(1);
    if (arguments.isEmpty())
        return 64;
    kivora::SingleInstance instance(arguments.takeFirst());
    switch (instance.start(arguments)) {
    case kivora::SingleInstance::StartResult::HandedOff:
        return 0;
    case kivora::SingleInstance::StartResult::Listening:
        return 3;
    case kivora::SingleInstance::StartResult::Failed:
        break;
    }
    return 1;
}
