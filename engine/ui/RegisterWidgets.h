// registerWidgets - files the widget classes with the object factory under their class names. A
// static library drops records nothing refers to, so the platform calls this once at start-up
// instead of relying on static initialisers. Calling it again changes nothing.
#pragma once

namespace gale::ui {

void registerWidgets();

} // namespace gale::ui
