#pragma once

#include <QString>

class QCoreApplication;
class QTranslator;

namespace kivora {

/// Qt's own texts in Chinese whatever language the desktop speaks: its dialogs (the file
/// chooser's buttons, columns, dates and sizes), the context menus of text fields, the
/// media and web modules' messages. Read from Qt's translations (Debian's
/// qt6-translations-l10n) and installed on the application.
class QtChineseTexts {
public:
    /// Installs the translations found in `folder` (Qt's translations folder when empty)
    /// and makes Chinese the default locale; the translator, which `application` owns, or
    /// none when no translation could be read.
    static QTranslator *install(QCoreApplication &application, const QString &folder = QString());
};

} // namespace kivora
