/*
 * Marks the command as CUSTOM and runs its callback only when one is set.
 */
#include "renderer/CustomCommand.h"

namespace gale {

CustomCommand::CustomCommand() { _type = Type::CUSTOM; }

void CustomCommand::init(float globalZOrder) { _globalOrder = globalZOrder; }

void CustomCommand::execute() const {
    if (func) {
        func();
    }
}

} // namespace gale
