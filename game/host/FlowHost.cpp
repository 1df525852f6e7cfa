/*
 * Resolves the published host through the service registry.
 */
#include "host/FlowHost.h"

#include "core/Services.h"

FlowHost* FlowHost::get() { return gale::Service<FlowHost>::get(); }
