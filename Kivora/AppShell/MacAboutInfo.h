#pragma once

#include "Kivora/AppShell/AppBundleInfo.h"
#include "Kivora/AppShell/ProductWebsite.h"

#include <QObject>
#include <QUrl>
#include <QtQmlIntegration/qqmlintegration.h>

class QJSEngine;
class QQmlEngine;

namespace kivora {

class UserDefaults;

/// What the about page shows besides the update settings: the version line and the two
/// links on the product web site (which follow the host setting). QML singleton
/// `MacAboutInfo`.
class MacAboutInfo : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString versionLine READ versionLine CONSTANT)
    Q_PROPERTY(QUrl homePageUrl READ homePageUrl NOTIFY websiteChanged)
    Q_PROPERTY(QUrl changeLogUrl READ changeLogUrl NOTIFY websiteChanged)

public:
    static MacAboutInfo &shared();
    static MacAboutInfo *create(QQmlEngine *, QJSEngine *);

    MacAboutInfo(const AppBundleInfo &bundle, UserDefaults &defaults, QObject *parent = nullptr);

    QString versionLine() const { return m_bundle.versionLine(); }
    QUrl homePageUrl() const { return m_website.homePage(); }
    QUrl changeLogUrl() const { return m_website.changeLog(); }

signals:
    void websiteChanged();

private:
    const AppBundleInfo m_bundle;
    UserDefaults &m_defaults;
    ProductWebsite m_website;
};

} // namespace kivora
