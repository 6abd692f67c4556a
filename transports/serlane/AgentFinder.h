#pragma once
// Finding the agent of a port among the running processes, or starting one.
//
// A process counts as an agent only when it runs as this user, runs the
// Serwarden program that lies beside this library, and has its message
// queue bound in the runtime folder; no other process is ever asked or
// signalled. An agent that does not answer a query within 2 s is
// terminated (SIGTERM, SIGCONT; SIGKILL after 10 s) and replaced.

#include <cstdint>
#include <string>

namespace velora::transport::serlane {

struct AgentRequest {
    std::string rundir;
    std::string port;
    int portNumber = 0;
    uint16_t address = 0;
    int baud = 0;
};

// The agent's message thread (its process id), or 0 when the link cannot be
// opened: an "Altwarden" process runs, the agent of the port runs at another
// baud rate, the address is held by a live client, the port number's agent
// serves another device, or no agent could be started within 20 s.
uint32_t findOrStartAgent(const AgentRequest& request);

// The agent program beside this library.
std::string agentProgramPath();

} // namespace velora::transport::serlane
