#pragma once

#include "KivoraPlatform/Clock/Clock.h"

#include <QString>

namespace kivora {

/// The system clock with its awake and continuous times moved ahead by the number of
/// seconds written in a file (no file: no offset; a file without a number, as one being
/// rewritten: the last offset read). End-to-end tests of a test build install it to let
/// idle limits pass without waiting; the wall clock is left alone. The file is read again
/// whenever its modification time changes. Any thread.
class FileOffsetClock final : public Clock {
public:
    explicit FileOffsetClock(QString path);

    double wallTime() const override;
    double uptime() const override;
    double continuousTime() const override;

private:
    double offset() const;

    QString m_path;
};

} // namespace kivora
