#pragma once
#include <functional>

class TfrmMainVelora;

// The start-up of Velora3, after the application object exists: the main
// window, the preparation of its commands, the login, the message loop. Any
// error that escapes is logged and shown, and the program ends with status 1.
// Returns the status of the message loop.
int IniciaVelora();

// The main window's preparation between its creation and the login (the
// commands and modules that the features add).
using PreparaVentanaPrincipal = std::function<void(TfrmMainVelora&)>;
void setPreparaVentanaPrincipal(PreparaVentanaPrincipal paso);
