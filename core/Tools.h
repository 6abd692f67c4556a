#pragma once
// The shared routines of both programs, split by subject.
#include "platform/Bitacora.h"
#include "core/Cifrado.h"
#include "platform/Textos.h"
