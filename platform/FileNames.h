#pragma once

namespace velora {

// Makes file names reach the database client as the UTF-8 they are. The
// client reads a file name in the character set of LC_CTYPE, fixed at its
// first use, while Qt hands it UTF-8 whatever the locale; under "C" or
// another non-UTF-8 locale a folder such as "Nómina año" would be refused.
// Switches LC_CTYPE alone to a UTF-8 locale when it is not one already
// (messages, numbers and dates keep the machine's). Call it at start, after
// the application object, before any connection.
void useUtf8FileNames();

}  // namespace velora
