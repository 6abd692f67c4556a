#pragma once

// Makes the attendance report windows known to the launcher's window
// factory: the attendance report (option 10), punctuality (12), overtime
// (13), worked time (14), incidences (15) and incomplete days (17), today's
// attendance (16), the four summaries (57-60) and the punch log (47).
// Velora3's start-up calls it once, before the main window exists.
void RegistraVentanasReportes();
