/*
 * Sets up the DOS file services on the given host folder.
 */
#include "tools/export/tool_machine.hpp"

namespace host {

ToolMachine::ToolMachine(const std::string& folder) : dos_(pc98::DosConfig{folder, {}, {}}) {}

}  // namespace host
