#pragma once

#include "KivoraCore/Vocabulary/VocabularyQuestion.h"

#include <QObject>
#include <QtQmlIntegration/qqmlintegration.h>

/// The kinds of a vocabulary question under names QML can compare against
/// (`VocabularyQuestionKind.Listen`): a question card's "kindValue".
namespace kivora::VocabularyQuestionKindRegistration {

Q_NAMESPACE
QML_NAMED_ELEMENT(VocabularyQuestionKind)

enum class Kind { Listen, Meaning, Letters, Spelling, Context };
Q_ENUM_NS(Kind)

// Each name has the value of the question's kind of the same name.
static_assert(int(Kind::Listen) == int(VocabularyQuestion::Kind::listen));
static_assert(int(Kind::Meaning) == int(VocabularyQuestion::Kind::meaning));
static_assert(int(Kind::Letters) == int(VocabularyQuestion::Kind::letters));
static_assert(int(Kind::Spelling) == int(VocabularyQuestion::Kind::spelling));
static_assert(int(Kind::Context) == int(VocabularyQuestion::Kind::context));

} // namespace kivora::VocabularyQuestionKindRegistration
