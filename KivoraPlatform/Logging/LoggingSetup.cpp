#include "KivoraPlatform/Logging/LoggingSetup.h"

#include <QLoggingCategory>

namespace kivora::Logging {

void configure()
{
    // Qt applies the rules given here before those of QT_LOGGING_CONF and QT_LOGGING_RULES.
    // The web engine lists its start-up settings (about 30 lines) as info: not for users.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\nqt.webenginecontext.info=false"));
}

} // namespace kivora::Logging
