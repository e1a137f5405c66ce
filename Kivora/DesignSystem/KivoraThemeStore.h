#pragma once

#include "Kivora/DesignSystem/KivoraPalette.h"
#include "Kivora/DesignSystem/KivoraThemeKind.h"

#include <QObject>
#include <QVariantList>
#include <QtQmlIntegration/qqmlintegration.h>

class QJSEngine;
class QQmlEngine;

namespace kivora {

class UserDefaults;

/// The chosen appearance theme, kept under "ui.appearanceTheme" in the user defaults.
///
/// Reading the saved choice never writes it: an unknown or differently spelled value
/// starts in warmLight and stays stored as it was until a theme is picked. Setting the
/// kind always writes its raw value, but `kindChanged` is emitted only for a new kind.
/// Lives on the GUI thread. QML sees the one shared store as the singleton
/// `KivoraThemeStore`, with `kind` as the theme's raw value.
class KivoraThemeStore : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString kind READ kindRawValue WRITE setKindRawValue NOTIFY kindChanged)
    Q_PROPERTY(kivora::KivoraPalette palette READ palette NOTIFY kindChanged)
    Q_PROPERTY(QVariantList allKinds READ allKinds CONSTANT)

public:
    static constexpr const char *defaultsKey = "ui.appearanceTheme";

    /// The program's store on the standard user defaults, made on first use.
    static KivoraThemeStore &shared();
    /// The QML singleton: the shared store (owned by C++).
    static KivoraThemeStore *create(QQmlEngine *, QJSEngine *);

    explicit KivoraThemeStore(UserDefaults &defaults, QObject *parent = nullptr);

    KivoraThemeKind kind() const { return m_kind; }
    void setKind(KivoraThemeKind kind);

    QString kindRawValue() const { return KivoraThemeKinds::rawValue(m_kind); }
    /// From QML: a raw value that names no theme is refused with a warning.
    void setKindRawValue(const QString &rawValue);

    /// The palette of the chosen theme.
    KivoraPalette palette() const { return KivoraPalette(m_kind); }
    /// One map per theme in picker order: rawValue, symbol, symbolColor, shortTitle, fullTitle.
    static QVariantList allKinds();

signals:
    void kindChanged();

private:
    UserDefaults &m_defaults;
    KivoraThemeKind m_kind;
};

} // namespace kivora
