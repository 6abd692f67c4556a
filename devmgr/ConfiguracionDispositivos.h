#pragma once
#include <QString>

#include "core/ConfiguracionFirebird.h"

namespace velora::devmgr {

// The start-up settings of the device manager, read once from Velora.ini in
// the program folder (never written): the [Firebird] section as the login of
// the main program reads it, with these differences: without the file the
// database is the program folder's "DB/VeloraDB.fdb" and the password box
// starts empty; the port is a whole number 1-65535, anything else 3050; a
// stored password that cannot be deciphered leaves the password empty and
// writes one log line. Never throws.
ConfiguracionFirebird LeeConfiguracionDispositivos();

}  // namespace velora::devmgr
