#pragma once

#include "KivoraCore/Activity/ActivityModule.h"
#include "KivoraCore/Activity/VideoWatch.h"
#include "KivoraCore/Foundation/Date.h"

#include <QString>
#include <QUuid>

#include <optional>

namespace kivora {

/// One journal entry as the journal's reader hands it to views. Made only by the reader;
/// never stored or coded.
struct ActivityRecord {
    /// Byte offset of the entry's line in the journal: unique within the file, and the
    /// position from which the next older page is read.
    qint64 id = 0;
    /// Absent only for a line that could not be read.
    std::optional<Date> date;
    /// "系统", "家长" or the child's name.
    QString actor;
    std::optional<QUuid> profileID;
    QString action;
    /// Free text, possibly empty.
    QString detail;
    /// The stored module, or the classified one for a line that stores none.
    ActivityModule module = ActivityModule::lifecycle;
    /// The finished watch of a video entry.
    std::optional<VideoWatch> video;
    std::optional<VideoWatch::Destination> videoDestination;
};

} // namespace kivora
