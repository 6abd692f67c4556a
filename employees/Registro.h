#pragma once

// Makes the employee records' windows known to the program: the employee
// record, the mass-update tool, the catalogue windows and the personnel-file
// windows go into the launcher's window factory (the commands of options 1,
// 2, 33, 35, 36, 37 and 62 to 66 open them); the personnel file's tables
// join the employee delete; the eleven pick lists, the employee pick list,
// the employee finder and the employee filter go into the dialog registry
// under their class names, so that windows of other libraries open them by
// name. Velora3's start-up calls it once, before the main window exists.
void RegistraVentanasEmpleados();
