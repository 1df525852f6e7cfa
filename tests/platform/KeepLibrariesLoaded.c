/* Preloaded into the real-window run: dlclose leaves every library loaded until the process ends.
   The X11 GL driver is unloaded when the window goes, before the leak check, and the blocks it still
   holds from its own data would then read as leaked (their stacks in a module no longer there). */
int dlclose(void* handle) {
    (void)handle;
    return 0;
}
