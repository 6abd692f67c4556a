#pragma once

// Makes the payroll windows known to the launcher: the exchange with the
// payroll product (option 51) and the spreadsheet import (option 53).
// Velora3's start-up calls it once, before the main window exists.
void RegistraVentanasNomina();
