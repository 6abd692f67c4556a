#pragma once

// Makes the application core's own windows known to the launcher: the org
// chart (option 34), the company record (option 54) and the system users
// (option 55). Velora3's start-up calls it once, before the main window exists.
void RegistraVentanasNucleo();
