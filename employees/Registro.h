#pragma once

// Makes the employee records' windows known to the program: the employee
// record, the mass-update tool and the catalogue windows go into the
// launcher's window factory (the commands of options 1, 2, 33, 35, 36 and 37
// open them); the eleven pick lists, the employee pick list, the employee
// finder and the employee filter into the dialog registry under their class
// names, so that windows of other libraries open them by name. Velora3's start-up calls it once, before the main window exists.
void RegistraVentanasEmpleados();
