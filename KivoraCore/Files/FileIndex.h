#pragma once

#include "KivoraCore/Files/StudyFile.h"

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QSet>
#include <QUuid>

#include <optional>

namespace kivora {

/// The content of a shelf's "index.json": the study files the shelf knows of, the ids of
/// removed files (kept so that nothing brings them back) and the change position of the
/// child's file zone from which the next listing continues.
struct FileIndex {
    QMap<QUuid, StudyFile> items;
    QSet<QUuid> removed;
    std::optional<QByteArray> cursor;

    /// The files newest first; equal dates by the upper-case id text, greater first.
    QList<StudyFile> files() const;

    static FileIndex fromJson(const QJsonValue &value);
    QJsonValue toJson() const;
};

} // namespace kivora
