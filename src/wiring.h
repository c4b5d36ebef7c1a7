// Binds every step of the main flow to the screen or command that runs it.
#pragma once

#include "shell/main_flow.h"

namespace tembrola::program {

const shell::StepTable& stepTable();

}  // namespace tembrola::program
