/*
 * Saves a computer's migration job as a binary property list and restores it. encoded writes the
 * job's own fields and nests the handoff and any paused progress as dictionaries made by their own
 * toPlistValue. decode reverses this field by field and throws at the first value it cannot
 * accept, so a partly read job never reaches the caller. The key strings are repeated on both
 * sides and have to stay equal.
 */
#include "KivoraCore/Migration/MigrationJob.h"

#include "KivoraCore/Foundation/JsonError.h"
#include "KivoraCore/Foundation/UuidText.h"
#include "KivoraCore/Migration/PropertyList.h"

#include <array>
#include <limits>
#include <utility>

namespace kivora {

namespace {

// phaseText and decode share this table. A MigrationPhase added without an entry would be saved
// under a text that decode refuses, and the job could not be restored.
constexpr std::array<std::pair<MigrationPhase, const char *>, 6> jobPhaseNames{{
    {MigrationPhase::sending, "sending"},
    {MigrationPhase::receiving, "receiving"},
    {MigrationPhase::reserving, "reserving"},
    {MigrationPhase::installing, "installing"},
    {MigrationPhase::installed, "installed"},
    {MigrationPhase::completed, "completed"},
}};

void insertProgressMember(QVariantMap &map, const char *key, const std::optional<qint64> &value)
{
    // An absent value leaves its key out, so that no file position stays distinct from position 0.
    if (value)
        map.insert(QLatin1String(key), *value);
}

bool requiredFlag(const QVariantMap &dictionary, const QString &key)
{
    const auto it = dictionary.constFind(key);
    if (it == dictionary.cend())
        throw DecodingError(key, QStringLiteral("No value associated with key \"%1\".").arg(key));
    // toBool would quietly convert other types, for instance the integer 1 to true, so the type is
    // checked first and anything but a stored boolean is refused.
    if (it->typeId() != QMetaType::Bool)
        throw DecodingError(key, QStringLiteral("Expected a Bool but found another type instead."));
    return it->toBool();
}

} // namespace

QVariantMap MigrationProgress::toPlistValue() const
{
    QVariantMap map{{QStringLiteral("bytes"), bytes}};
    insertProgressMember(map, "completedFiles", completedFiles);
    insertProgressMember(map, "fileIndex", fileIndex);
    insertProgressMember(map, "fileOffset", fileOffset);
    return map;
}

MigrationProgress MigrationProgress::fromPlistValue(const QVariantMap &dictionary)
{
    return MigrationProgress{
        PropertyList::requiredInteger(dictionary, QStringLiteral("bytes")),
        PropertyList::optionalInteger(dictionary, QStringLiteral("completedFiles")),
        PropertyList::optionalInteger(dictionary, QStringLiteral("fileIndex")),
        PropertyList::optionalInteger(dictionary, QStringLiteral("fileOffset")),
    };
}

MigrationJob MigrationJob::begin(MigrationPhase phase)
{
    MigrationJob job;
    job.phase = phase;
    // Only phase and id are set here; the rest keeps its defaults, such as no snapshot, port 0 and
    // a handoff in its sending phase.
    job.id = QUuid::createUuid();
    return job;
}

QString MigrationJob::phaseText(MigrationPhase phase)
{
    for (const auto &[value, name] : jobPhaseNames) {
        if (value == phase)
            return QLatin1String(name);
    }
    return {};
}

QByteArray MigrationJob::encoded() const
{
    QVariantMap map{
        {QStringLiteral("phase"), phaseText(phase)},
        {QStringLiteral("id"), uuidText(id)},
        {QStringLiteral("handoff"), handoff.toPlistValue()},
        {QStringLiteral("host"), host},
        {QStringLiteral("port"), qint64(port)},
        {QStringLiteral("hadData"), hadData},
        {QStringLiteral("familyHint"), familyHint},
        {QStringLiteral("accepted"), accepted},
        {QStringLiteral("requestSequence"), requestSequence},
    };
    if (snapshot)
        map.insert(QStringLiteral("snapshot"), uuidText(*snapshot));
    if (pausedProgress)
        map.insert(QStringLiteral("pausedProgress"), pausedProgress->toPlistValue());
    return PropertyList::encodeBinary(map);
}

MigrationJob MigrationJob::decode(const QByteArray &bytes)
{
    const QVariantMap map = PropertyList::decodeDictionary(bytes);
    MigrationJob job;
    const QString phase = PropertyList::requiredText(map, QStringLiteral("phase"));
    bool known = false;
    for (const auto &[value, name] : jobPhaseNames) {
        if (phase == QLatin1String(name)) {
            job.phase = value;
            known = true;
        }
    }
    if (!known)
        throw DecodingError(QStringLiteral("phase"),
                            QStringLiteral("Cannot initialize MigrationPhase from invalid String value %1").arg(phase));
    job.id = PropertyList::requiredUuid(map, QStringLiteral("id"));
    job.snapshot = PropertyList::optionalUuid(map, QStringLiteral("snapshot"));
    job.handoff = MigrationHandoff::fromPlistValue(PropertyList::requiredDictionary(map, QStringLiteral("handoff")));
    job.host = PropertyList::requiredText(map, QStringLiteral("host"));
    const qint64 port = PropertyList::requiredInteger(map, QStringLiteral("port"));
    // Checked at full width before narrowing: 65535 passes, while 65536 would become port 0 in a
    // quint16. Port 0 itself is accepted, as a fresh job has it.
    if (port < 0 || port > std::numeric_limits<quint16>::max())
        throw DecodingError(QStringLiteral("port"), QStringLiteral("Number %1 does not fit in UInt16.").arg(port));
    job.port = quint16(port);
    job.hadData = requiredFlag(map, QStringLiteral("hadData"));
    job.familyHint = requiredFlag(map, QStringLiteral("familyHint"));
    job.accepted = requiredFlag(map, QStringLiteral("accepted"));
    // An absent key means no paused progress, but a key that is present has to hold a readable
    // dictionary.
    if (map.contains(QStringLiteral("pausedProgress")))
        job.pausedProgress = MigrationProgress::fromPlistValue(
            PropertyList::requiredDictionary(map, QStringLiteral("pausedProgress")));
    // Read leniently: a job without this key starts from 0, although encoded always writes it.
    job.requestSequence = PropertyList::optionalInteger(map, QStringLiteral("requestSequence")).value_or(0);
    return job;
}

} // namespace kivora
