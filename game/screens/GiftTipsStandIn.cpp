/*
 * Gives GiftTips::hideCurrent an empty body, so a call hides no bubble.
 */
#include "screens/GiftTips.h"

void GiftTips::hideCurrent() {}
