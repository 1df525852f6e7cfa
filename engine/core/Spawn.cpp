/*
 * Starts a program with posix_spawnp after closing every descriptor above standard error in the
 * child, appending that step to the caller's file actions or to ones it makes and destroys itself.
 */
#include "core/Spawn.h"

#include <unistd.h>

extern char** environ;

namespace gale {

int spawnProgram(pid_t& pid, char* const argv[], posix_spawn_file_actions_t* actions, char* const environment[]) {
    posix_spawn_file_actions_t own;
    if (actions == nullptr) {
        if (const int error = posix_spawn_file_actions_init(&own); error != 0) {
            return error;
        }
    }
    posix_spawn_file_actions_t* used = actions != nullptr ? actions : &own;
    // Appended last, so the caller's redirections of 0 to 2 run before the close.
    int error = posix_spawn_file_actions_addclosefrom_np(used, STDERR_FILENO + 1);
    if (error == 0) {
        error = posix_spawnp(&pid, argv[0], used, nullptr, argv, environment != nullptr ? environment : environ);
    }
    if (actions == nullptr) {
        posix_spawn_file_actions_destroy(&own);
    }
    return error;
}

} // namespace gale
