#pragma once

// Everything a record needs to code itself as JSON.
#include "KivoraCore/Foundation/JsonCoding.h"
#include "KivoraCore/Foundation/JsonDateForms.h"
#include "KivoraCore/Foundation/JsonEnumCase.h"
#include "KivoraCore/Foundation/JsonError.h"
#include "KivoraCore/Foundation/JsonObjectReader.h"
#include "KivoraCore/Foundation/JsonObjectWriter.h"
#include "KivoraCore/Foundation/JsonSerialization.h"
