#pragma once

// Registers the terminal windows with the launcher and the terminal, time
// zone and group pickers with the dialog registry (called once at start-up).
void RegistraVentanasTerminales();
