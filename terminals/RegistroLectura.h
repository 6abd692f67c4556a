#pragma once

// Registers the windows that collect punches from the terminals with the
// main window's launcher.
void RegistraVentanasLectura();
