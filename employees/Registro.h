#pragma once

// Makes the employee records' windows known to the program: the catalogue
// windows go into the launcher's window factory (the commands of options 33,
// 35, 36 and 37 open them), the eleven pick lists into the dialog registry
// under their class names, so that windows of other libraries open them by
// name. Velora3's start-up calls it once, before the main window exists.
void RegistraVentanasEmpleados();
