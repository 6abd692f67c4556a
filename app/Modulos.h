#pragma once

// Makes every module's windows (and what else a module offers the others:
// pick lists, lookup dialogs) known to the program. Velora3 calls it once at
// its start, before the main window exists; a module that brings windows
// adds its own registration call here.
void RegistraModulos();
