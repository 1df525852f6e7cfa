/*
 * Lookup finds no pacer, and a completed or closed video does nothing.
 */
#include "model/AdPacer.h"

AdPacer* AdPacer::getInstance() { return nullptr; }
void AdPacer::onRewardedVideoCompleted() {}
void AdPacer::onRewardedVideoClosed() {}
