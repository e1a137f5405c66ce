#pragma once

#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>
#include <QWebSocket>

namespace kivora::test {

/// Debian's chromium, headless, with a profile of its own, driven over its DevTools
/// protocol: it opens one address and evaluates scripts in that page. It runs in a process
/// group of its own with its temporary folder inside the profile, and its helpers are ended
/// before the profile is removed.
class HeadlessChromium {
public:
    /// Opens `page`; `switches` are further command-line switches of chromium.
    explicit HeadlessChromium(const QUrl &page, const QStringList &switches = {});
    ~HeadlessChromium();
    HeadlessChromium(const HeadlessChromium &) = delete;
    HeadlessChromium &operator=(const HeadlessChromium &) = delete;

    /// Finds the page among the browser's targets and opens its DevTools channel.
    bool attach();
    /// The value of `expression` in the page (a promise is awaited); null when it failed.
    QJsonValue evaluate(const QString &expression);
    /// Waits until `expression` is true in the page.
    bool waitUntil(const QString &expression, int milliseconds = 15000);

private:
    QTemporaryDir m_profile;
    QProcess m_process;
    QWebSocket m_devTools;
    QHash<int, QJsonObject> m_answers;
    int m_lastID = 0;
};

} // namespace kivora::test
