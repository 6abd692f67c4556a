#pragma once
// The shared routines of both programs, split by subject.
#include "core/Bitacora.h"
#include "core/Cifrado.h"
#include "core/Textos.h"
