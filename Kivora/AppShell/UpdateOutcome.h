#pragma once

#include "Kivora/AppShell/AppUpdater.h"

#include <QObject>
#include <QString>
#include <QtQmlIntegration/qqmlintegration.h>

namespace kivora {

/// The outcomes of an update check under names QML can compare against
/// (`UpdateOutcome.UpToDate`), each with the value of the check's outcome of the same name.
/// The update window is handed an outcome by its name ("updateAvailable", "upToDate",
/// "failed"), which `of` reads back for its comparisons.
class UpdateOutcome : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    enum Value { UpdateAvailable, UpToDate, Failed };
    Q_ENUM(Value)

    explicit UpdateOutcome(QObject *parent = nullptr);

    /// The name the update window is handed for `outcome`.
    static QString nameOf(UpdateCheckResult::Outcome outcome);
    /// The outcome `name` names; `Failed` for a name of none.
    Q_INVOKABLE static kivora::UpdateOutcome::Value of(const QString &name);
};

} // namespace kivora
