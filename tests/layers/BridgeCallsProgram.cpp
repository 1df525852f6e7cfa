// A bridge function that calls into the program: it exists only to show that the layer check
// refuses it. Compiled into its own library, never linked into anything.
#include "app/linux/AppDelegate.h"

namespace gale::bridge {

bool launchFromTheBridge(AppDelegate& app) { return app.AppDelegate::applicationDidFinishLaunching(); }

} // namespace gale::bridge
