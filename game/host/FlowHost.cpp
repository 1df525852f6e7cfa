#include "host/FlowHost.h"

namespace {

FlowHost* s_flow = nullptr; // owned by the game stage

} // namespace

FlowHost* FlowHost::get() { return s_flow; }

void FlowHost::publish(FlowHost* flow) { s_flow = flow; }
