#pragma once

// Makes the attendance rules' windows known to the program: the shift
// catalogue, the calendar editor, the plan editor, the manual punches and
// the daily review go into the launcher's window factory (options 18, 19,
// 24, 7 and 9); the plan, calendar, shift, incidence and vacation-rule pick
// lists, the incidence finder, the pay-period picker and the punch list into
// the dialog registry under their class names, so
// that windows of other libraries (the employee record among them) open them
// by name; and installs the incidence-limit check behind the main window's
// ReglasValidas. Velora3's start-up calls it once, before the main window exists.
void RegistraVentanasAsistencia();
