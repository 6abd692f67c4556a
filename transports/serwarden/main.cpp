/*
 * Passes the command line to runAgent, whose result becomes the exit status.
 */
#include "serwarden/Agent.h"

int main(int argc, char** argv) { return velora::transport::serwarden::runAgent(argc, argv); }
