#include "model/AdPacer.h"

void CrossPromoScheduler::maybeShow() {}
