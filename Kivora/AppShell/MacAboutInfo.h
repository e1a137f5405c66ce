#pragma once

#include "Kivora/AppShell/AppBundleInfo.h"
#include "Kivora/AppShell/ProductWebsite.h"

#include <QObject>
#include <QUrl>
#include <QtQmlIntegration/qqmlintegration.h>

class QJSEngine;
class QQmlEngine;

namespace kivora {

class MacDiagnostics;
class UserDefaults;

/// What the about page shows besides the update settings: the version line and the two
/// links on the product web site (which follow the host setting), and the crash-report
/// switch (`diagnostics`, the shared MacDiagnostics). QML singleton `MacAboutInfo`.
class MacAboutInfo : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString versionLine READ versionLine CONSTANT)
    Q_PROPERTY(QUrl homePageUrl READ homePageUrl NOTIFY websiteChanged)
    Q_PROPERTY(QUrl changeLogUrl READ changeLogUrl NOTIFY websiteChanged)
    Q_PROPERTY(QObject *diagnostics READ diagnostics CONSTANT)

public:
    static MacAboutInfo &shared();
    static MacAboutInfo *create(QQmlEngine *, QJSEngine *);

    /// `diagnostics` (not owned) must outlive the object; nullptr leaves the switch disabled.
    MacAboutInfo(const AppBundleInfo &bundle, UserDefaults &defaults, MacDiagnostics *diagnostics = nullptr,
                 QObject *parent = nullptr);

    QString versionLine() const { return m_bundle.versionLine(); }
    QUrl homePageUrl() const { return m_website.homePage(); }
    QUrl changeLogUrl() const { return m_website.changeLog(); }
    QObject *diagnostics() const;

signals:
    void websiteChanged();

private:
    const AppBundleInfo m_bundle;
    UserDefaults &m_defaults;
    ProductWebsite m_website;
    MacDiagnostics *m_diagnostics;
};

} // namespace kivora
