#pragma once

#include "KivoraCore/Activity/ActivityModule.h"
#include "KivoraCore/Activity/VideoWatch.h"
#include "KivoraCore/Foundation/Date.h"

#include <QByteArray>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>

namespace kivora {

struct ActivityLine;

/// One journal entry as the journal's reader hands it to views. Made only by the reader;
/// never stored or coded.
///
/// What the page's choices filter on (offset, module, profile) is known when the record is
/// made. The texts of a line whose index entry vouches for it are decoded only when first
/// asked for, since a view shows a few of the records a page reads; copies share that one
/// decoding, which any thread may ask for.
class ActivityRecord {
    struct Decoding;

public:
    /// An empty record, for containers.
    ActivityRecord();
    /// The record of `line`, decoded before, that starts at byte `id`.
    ActivityRecord(qint64 id, const ActivityLine &line);
    /// The record of a line that does not decode (listed as "日志记录不完整").
    static ActivityRecord unreadable(qint64 id);

    /// Records of lines read together whose texts are decoded only when first asked for,
    /// holding what they need in one allocation.
    class UndecodedLines {
    public:
        /// Room for `count` records.
        explicit UndecodedLines(qsizetype count);
        /// The record of the `length` bytes from `offset` of `bytes`, a line that decodes
        /// and stores `module` and `profile`. Should its bytes not decode after all, its
        /// texts read as those of an unreadable line. At most `count` of them.
        ActivityRecord record(qint64 id, ActivityModule module, const std::optional<QUuid> &profile,
                              const QByteArray &bytes, qsizetype offset, qsizetype length);

    private:
        std::shared_ptr<Decoding[]> m_decodings;
        qsizetype m_count = 0;
        qsizetype m_used = 0;
    };

    /// Byte offset of the entry's line in the journal: unique within the file, and the
    /// position from which the next older page is read.
    qint64 id = 0;
    /// The stored module, or the classified one for a line that stores none.
    ActivityModule module = ActivityModule::lifecycle;
    std::optional<QUuid> profileID;

    /// Absent only for a line that could not be read.
    const std::optional<Date> &date() const { return texts().date; }
    /// "系统", "家长" or the child's name.
    const QString &actor() const { return texts().actor; }
    const QString &action() const { return texts().action; }
    /// Free text, possibly empty.
    const QString &detail() const { return texts().detail; }
    /// The finished watch of a video entry.
    const std::optional<VideoWatch> &video() const { return texts().video; }
    const std::optional<VideoWatch::Destination> &videoDestination() const { return texts().videoDestination; }

private:
    struct Texts {
        std::optional<Date> date;
        QString actor;
        QString action;
        QString detail;
        std::optional<VideoWatch> video;
        std::optional<VideoWatch::Destination> videoDestination;
    };
    ActivityRecord(qint64 id, ActivityModule module, const std::optional<QUuid> &profile,
                   std::shared_ptr<Decoding> decoding);
    const Texts &texts() const;

    std::shared_ptr<Decoding> m_decoding;
};

} // namespace kivora
