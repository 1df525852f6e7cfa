#include "screens/ThemeChooser.h"

#include "scene/Scene.h"

gale::Scene* ThemeChooser::createScene() { return gale::Scene::create(); }
