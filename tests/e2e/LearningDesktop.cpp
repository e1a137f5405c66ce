#include "tests/e2e/LearningDesktop.h"

#include "tests/e2e/KivoraProcess.h"
#include "tests/support/DesktopSession.h"

#include "KivoraCore/ParentAccess/LocalPIN.h"
#include "KivoraCore/ParentAccess/PINVerifier.h"
#include "KivoraCore/Profiles/ChildProfiles.h"
#include "KivoraCore/Profiles/DeviceSecret.h"
#include "KivoraPlatform/Keychain/Keychain.h"
#include "KivoraPlatform/Paths/AppPaths.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QImage>
#include <QTest>

#include <algorithm>

#include <unistd.h>

namespace kivora::test {

QUuid LearningDesktop::setUpComputer(const QString &parentPIN, const QString &child)
{
    Keychain::setSharedBackendForTesting(nullptr);
    LocalPIN record = LocalPIN::load();
    record.setVerifier(PINVerifier::make(parentPIN), std::nullopt);
    record.save();
    return ChildProfiles(AppPaths::dataRoot(), std::nullopt, DeviceSecret::walletKey(), false).create(child).id;
}

void LearningDesktop::findWindow(KivoraProcess &kivora)
{
    std::optional<uint32_t> window;
    QByteArray errors;
    const auto found = [&] { return (window = m_display.findWindow(QStringLiteral("Kivora"))).has_value(); };
    QTRY_VERIFY2_WITH_TIMEOUT(found(), (errors += kivora.errorOutput()).constData(), 20000);
    m_window = *window;
    m_input.focus(m_window);
}

void LearningDesktop::startWithWebPages(KivoraProcess &kivora, const DesktopSession &desktop, const QSize &size)
{
    kivora.setEnvironment(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"), QStringLiteral("--disable-gpu"));
    if (::geteuid() == 0)
        kivora.setEnvironment(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
    QVERIFY(kivora.startOnDesktop(desktop));
    findWindow(kivora);
    if (QTest::currentTestFailed())
        return;
    m_display.resize(m_window, size);
    QTRY_COMPARE_WITH_TIMEOUT(m_display.size(m_window), size, 5000);
}

bool LearningDesktop::shows(const QString &name)
{
    const QList<ScreenReader::Control> controls = m_reader.controls(application);
    return std::any_of(controls.cbegin(), controls.cend(),
                       [&](const ScreenReader::Control &control) { return control.name == name; });
}

bool LearningDesktop::waitUntil(const std::function<bool()> &condition, int milliseconds)
{
    const QDeadlineTimer deadline(milliseconds);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(100);
    }
    return true;
}

void LearningDesktop::waitFor(const QString &name)
{
    QVERIFY2(waitUntil([&] { return shows(name); }, 30000),
             qPrintable(name + QStringLiteral(" not among: ") + describe()));
}

QString LearningDesktop::describe()
{
    QStringList names;
    for (const ScreenReader::Control &control : m_reader.controls(application)) {
        if (!control.name.isEmpty())
            names.append(control.name);
    }
    return names.join(QStringLiteral(" | "));
}

void LearningDesktop::turnPageDown()
{
    // The page's middle, right of the side column.
    const QSize window = m_display.size(m_window);
    const QPoint page(window.width() * 2 / 3, window.height() / 2);
    for (int notch = 0; notch < 3; ++notch) {
        m_input.click(page, 5);
        QTest::qWait(40);
    }
    QTest::qWait(400);
}

void LearningDesktop::clickButton(const QString &name)
{
    std::optional<QRect> place;
    const auto found = [&] { return (place = m_reader.findButton(application, name)).has_value(); };
    // A button wholly below the page's visible part is hidden from the reader: after a
    // short wait the page is turned down to look for it there.
    if (!waitUntil(found, 3000)) {
        for (int turn = 0; turn < 10 && !found(); ++turn)
            turnPageDown();
    }
    QVERIFY2(place.has_value() || waitUntil(found, 27000),
             qPrintable(QStringLiteral("no button %1 among: %2").arg(name, describe())));
    const QSize window = m_display.size(m_window);
    for (int turn = 0; turn < 10 && place && place->center().y() > window.height() - 16; ++turn) {
        turnPageDown();
        found();
    }
    QVERIFY2(place.has_value(), qPrintable(name));
    // A button the page disables for a moment (a purchase being stored, the wallet read
    // again) ignores a click on a slow machine: wait until it takes one, where it is then.
    const auto enabled = [&] {
        for (const ScreenReader::Control &control : m_reader.controls(application)) {
            if (control.name == name && control.has(ScreenReader::Enabled))
                return true;
        }
        return false;
    };
    if (waitUntil(enabled, 10000))
        found();
    // Clicked where two reads in a row found it: a page still being laid out (a window just
    // resized, a page just opened) moves its buttons.
    const QDeadlineTimer settling(5000);
    for (std::optional<QRect> before; place && before != place && !settling.hasExpired();) {
        before = place;
        QTest::qWait(100);
        found();
    }
    QVERIFY2(place.has_value(), qPrintable(name));
    m_input.click(place->center(), 1);
}

void LearningDesktop::photographInEachTheme(const QString &name)
{
    QDir().mkpath(QStringLiteral(KIVORA_SCREENSHOT_DIR));
    for (const QString &theme : themes) {
        clickButton(theme);
        // Its button reads as checked once the window took the theme.
        QVERIFY2(waitUntil([&] { return isChecked(theme); }, 10000), qPrintable(theme + QStringLiteral(" not chosen")));
        const QImage picture = settledPicture();
        QVERIFY(!picture.isNull());
        QVERIFY(picture.save(QStringLiteral(KIVORA_SCREENSHOT_DIR "/%1-%2.png").arg(name, theme)));
    }
    clickButton(themes.constFirst());
}

bool LearningDesktop::isChecked(const QString &name)
{
    const QList<ScreenReader::Control> controls = m_reader.controls(application);
    return std::any_of(controls.cbegin(), controls.cend(), [&](const ScreenReader::Control &control) {
        return control.name == name && control.has(ScreenReader::Checked);
    });
}

QImage LearningDesktop::settledPicture()
{
    // The window's colour animations last well under a pause; the wait never exceeds the
    // four pauses that cover every one of them, whether the window stood still or not.
    constexpr int pauseMs = 200;
    QImage picture = m_display.grab(m_window);
    for (int pause = 0; pause < 4; ++pause) {
        QTest::qWait(pauseMs);
        QImage next = m_display.grab(m_window);
        const bool settled = next == picture;
        picture = std::move(next);
        if (settled)
            break;
    }
    return picture;
}

void LearningDesktop::quitWithPIN(KivoraProcess &kivora, const QString &parentPIN)
{
    m_input.focus(m_window);
    m_input.chord(XKeyInjector::ControlL, XKeyInjector::Q);
    waitFor(QStringLiteral("请输入管理员 PIN"));
    if (QTest::currentTestFailed())
        return;
    m_input.typeDigits(parentPIN);
    m_input.tap(XKeyInjector::Return);
    QVERIFY2(kivora.waitForExit(30000), "the program did not quit on Ctrl+Q and the parent PIN");
}

} // namespace kivora::test
