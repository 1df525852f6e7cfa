/*
 * Makes `getInstance` return null, the title hook do nothing, and the played check return false.
 */
#include "model/GiftTimer.h"

GiftTimer* GiftTimer::getInstance() { return nullptr; }
void GiftTimer::onTitleShown() {}
bool GiftTimer::hasPlayedBefore() const { return false; }
