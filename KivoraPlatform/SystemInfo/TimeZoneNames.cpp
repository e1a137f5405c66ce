#include "KivoraPlatform/SystemInfo/TimeZoneNames.h"

#include <QFile>
#include <QTimeZone>

namespace kivora::TimeZoneNames {

namespace {

QString zoneInfoFolder()
{
    const QString folder = qEnvironmentVariable("TZDIR");
    return folder.isEmpty() ? QStringLiteral("/usr/share/zoneinfo") : folder;
}

/// Zone lines are "Z <name> ...", link lines "L <target> <name>".
QSet<QString> namesInTzdata(QFile &file)
{
    QSet<QString> names;
    while (!file.atEnd()) {
        const QList<QByteArray> fields = file.readLine().trimmed().split(' ');
        if (fields.size() >= 2 && fields.first() == "Z")
            names.insert(QString::fromUtf8(fields.at(1)));
        else if (fields.size() >= 3 && fields.first() == "L")
            names.insert(QString::fromUtf8(fields.at(2)));
    }
    return names;
}

QSet<QString> namesListedByQt()
{
    QSet<QString> names;
    for (const QByteArray &id : QTimeZone::availableTimeZoneIds()) {
        if (!id.startsWith("UTC+") && !id.startsWith("UTC-"))
            names.insert(QString::fromUtf8(id));
    }
    return names;
}

QSet<QString> readNames()
{
    QFile file(zoneInfoFolder() + QStringLiteral("/tzdata.zi"));
    if (file.open(QIODevice::ReadOnly)) {
        QSet<QString> names = namesInTzdata(file);
        if (!names.isEmpty())
            return names;
    }
    return namesListedByQt();
}

} // namespace

const QSet<QString> &all()
{
    static const QSet<QString> names = readNames();
    return names;
}

bool isKnown(const QString &id)
{
    return all().contains(id);
}

} // namespace kivora::TimeZoneNames
