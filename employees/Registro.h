#pragma once

// Makes the employee records' windows known to the program: the eleven pick
// lists go into the dialog registry under their class names, so that windows
// of other libraries open them by name. Velora3's start-up calls it once,
// before the main window exists.
void RegistraVentanasEmpleados();
