/*
 * Restarts the game at this state's own tutorial step, through Game.
 */
#include "play/HelpState.h"

#include "play/Game.h"

void HelpState::restartStep() { Game::restartWithHelpStep(_step); }
