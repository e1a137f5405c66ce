#pragma once

#include <QLoggingCategory>

/// Logging categories of the program are named "com.veltrin.kivora.<Category>".
///
/// In a header:      KIVORA_DECLARE_LOGGING_CATEGORY(lcActivityLog)
/// In one .cpp file: KIVORA_LOGGING_CATEGORY(lcActivityLog, "ActivityLog")
/// then log with qCWarning(lcActivityLog) << ...
///
/// `category` must be a string literal: it is joined to the prefix at compile time.
#define KIVORA_LOGGING_CATEGORY_NAME(category) "com.veltrin.kivora." category

#define KIVORA_DECLARE_LOGGING_CATEGORY(name) Q_DECLARE_LOGGING_CATEGORY(name)

#define KIVORA_LOGGING_CATEGORY(name, category) \
    Q_LOGGING_CATEGORY(name, KIVORA_LOGGING_CATEGORY_NAME(category))
