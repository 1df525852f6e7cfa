#include "support/GameContext.h"

namespace {

GameContext s_context;

} // namespace

const GameContext& GameContext::current() { return s_context; }

void GameContext::publish(const GameContext& context) { s_context = context; }
