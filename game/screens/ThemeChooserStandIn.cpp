/*
 * Gives the overload without a flow a body that builds no scene, so its callers always receive
 * null.
 */
#include "screens/ThemeChooser.h"

gale::Scene* ThemeChooser::showWithDollScene() {
    return nullptr;
}
