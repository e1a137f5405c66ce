#pragma once

#include "Kivora/DesignSystem/ChildAvatarValue.h"

#include <QByteArray>
#include <QColor>
#include <QObject>
#include <QString>
#include <QUrl>

class QQmlEngine;

namespace kivora::test {

/// What the Qt Quick tests cannot do in QML; registered as the singleton
/// `KivoraTest.TestSupport`.
class QuickTestSupport : public QObject {
    Q_OBJECT

public:
    /// Registers the singleton (call once, before the first engine).
    static void registerSingleton();

    /// An encoded PNG of one colour.
    Q_INVOKABLE QByteArray pngBytes(const QColor &colour, int width, int height) const;
    /// A preset avatar by its raw value, and a photo avatar of `bytes`.
    Q_INVOKABLE kivora::ChildAvatarValue presetAvatar(int rawValue) const;
    Q_INVOKABLE kivora::ChildAvatarValue photoAvatar(const QByteArray &bytes) const;
    /// Where tests save the images they render ($KIVORA_TEST_OUTPUT_DIR).
    Q_INVOKABLE QString outputPath(const QString &fileName) const;
    /// Writes `bytes` to a file `fileName` in the test's own HOME; returns its URL.
    Q_INVOKABLE QUrl homeFile(const QString &fileName, const QByteArray &bytes) const;
};

/// The setup object of a Qt Quick test executable (QUICK_TEST_MAIN_WITH_SETUP): normal
/// data folders (inside the test's own HOME), the icon font the program carries,
/// `TestSupport`, and the program's QML modules on the import path.
class QuickTestSetup : public QObject {
    Q_OBJECT

public slots:
    virtual void applicationAvailable();
    void qmlEngineAvailable(QQmlEngine *engine);
    /// Leaves the test's HOME removable: the journal written there may be append-only.
    void cleanupTestCase();
};

} // namespace kivora::test
