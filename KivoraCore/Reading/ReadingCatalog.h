#pragma once

#include "KivoraCore/Foundation/Date.h"
#include "KivoraCore/Reading/ReadingSession.h"
#include "KivoraCore/Reading/ReadingWork.h"

#include <QList>
#include <QString>
#include <QTimeZone>

#include <optional>

namespace kivora::ReadingCatalog {

/// Where the catalogue of reviewed works ships among the core module's resources.
QString resourcePath();

/// The catalogue, loaded once for the process from `resourcePath()`; every later call
/// returns the same outcome. Throws the load's failure, every time.
const QList<ReadingWork> &works();
/// The same catalogue, or no works when it failed to load: for readers that only look
/// titles up.
QList<ReadingWork> worksOrNone();

/// Reads, decodes and checks the catalogue at `path`. Throws PairingFailure
/// "找不到已审核阅读内容包。" when there is no such file, the decoding error of a file that
/// does not decode, the content checks' failure, and PairingFailure
/// "正式内容包缺少审核记录。" when any work lacks a review record.
QList<ReadingWork> load(const QString &path);

/// The content rules: every work must be typable on an English keyboard, have answerable
/// questions and carry what its kind needs. Throws PairingFailure "阅读材料需要修正：" and
/// the id of the first work that breaks a rule. Returns the works with a non-blank review
/// record, in order.
QList<ReadingWork> validate(const QList<ReadingWork> &works);

/// The work of the day among `candidates`: a started, unfinished fable first; otherwise a
/// rotation by calendar day through the kinds on offer and, within a kind, through its works,
/// skipping works finished before today. None without candidates.
std::optional<ReadingWork> dailyWork(const QList<ReadingWork> &candidates, const QList<ReadingSession> &sessions,
                                     Date now, const QTimeZone &calendar);

} // namespace kivora::ReadingCatalog
