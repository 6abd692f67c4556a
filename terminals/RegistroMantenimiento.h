#pragma once

// Registers the terminal information and maintenance windows with the main
// window's launcher.
void RegistraVentanasMantenimiento();
