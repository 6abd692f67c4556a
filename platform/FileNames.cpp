/*
 * Moves LC_CTYPE to the first UTF-8 locale the machine accepts, unless its character set is UTF-8
 * already.
 */
#include "platform/FileNames.h"

#include <clocale>
#include <initializer_list>
#include <langinfo.h>
#include <strings.h>

namespace velora {

void useUtf8FileNames() {
  const char* codeset = nl_langinfo(CODESET);
  if (codeset && (strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "UTF8") == 0)) return;
  // setlocale returns null for a locale that is not installed; when all three are refused, the
  // current one stays.
  for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"})
    if (std::setlocale(LC_CTYPE, name)) return;
}

}  // namespace velora
