// GameServices - the game stage: the one ordered list that makes the game's services with the clock,
// random source, settings storage and audio they use. First comes the stage itself (a slot that owns
// the context, the course's settings and the game's flow, flow/GameFlow, lending the context and the
// flow's host to slots of their own), which it binds the gift timer's screens, the ad pacer's reward
// and the cross-promotion to. Each service's getInstance() answers from its slot; the slots end, newest
// first and the stage last, with the director's reset (after the scenes, before the settings store).
// Main thread only.
#pragma once

#include "support/GameContext.h"

namespace GameServices {

/// Gives the game's services their places in the composition root's order (start does it first).
void placeServices();
/// Makes every game service in order, first removing the temporary file a killed write of the shared
/// snapshot (GameUtil::kShareImageName) left; false (logged, and the ones made ended) when something is
/// missing from the context or cannot be made.
bool start(const GameContext& context);
/// Ends the game's services, newest first and the stage last; nothing for those already gone.
void end();
/// The context the services were started with (empty before start and after end).
const GameContext& context();

} // namespace GameServices
