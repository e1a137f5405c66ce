#pragma once

#include "KivoraCore/Foundation/Date.h"

#include <QString>

#include <functional>

namespace kivora {

/// A family day whose learning awards a clock anomaly has just frozen in one child's
/// training database.
struct ClockFreeze {
    /// Path of the training database that recorded the freeze.
    QString database;
    /// The frozen family day, "yyyy-mm-dd".
    QString familyDay;
    /// The wall-clock time of the sample that was found anomalous.
    Date wall;

    bool operator==(const ClockFreeze &) const = default;
};

} // namespace kivora

/// Where the clock guard reports its freezes beyond the child's ledger: the application
/// connects the device-health monitor here, so that the parents also see the anomaly among
/// the computer's security events.
namespace kivora::ClockGuard {

/// The sentence of a clock anomaly, in the ledger and among the security events.
inline const QString anomalyMessage = QStringLiteral("设备时间异常，今天暂停发放学习心愿券");

using FreezeObserver = std::function<void(const ClockFreeze &)>;

/// Installs the one observer of new freezes (an empty function removes it). It is called
/// once per frozen family day and database, after the transaction that recorded the freeze
/// has committed, on the thread that committed it: an observer that works on the GUI
/// thread posts itself there. It must not use that child's database queue.
void setFreezeObserver(FreezeObserver observer);

/// Hands `freeze` to the observer, if one is installed; what the observer throws is
/// logged and dropped, since the freeze is already stored.
void announce(const ClockFreeze &freeze);

} // namespace kivora::ClockGuard
