#include "dialogs/QlvAd.h"

void QlvAd::show(Type) {}
