// Spawn - starts another program (a link opener, a probe, a check) with posix_spawn and leaves it only
// the standard streams: every descriptor above 2 is closed in the child before the program runs,
// whoever opened it and however (a library's file or pipe without close-on-exec too), so no program
// the game starts holds its files. Depends on glibc 2.34 or later (closefrom in the file actions).
#pragma once

#include <spawn.h>
#include <sys/types.h>

namespace gale {

/// Starts `argv[0]` (searched on PATH when it holds no slash) with `environment` (null: this
/// process's) as posix_spawnp does, after `actions` (null: none; redirections of 0, 1 and 2 go
/// there), to which the closing of every other descriptor is appended. Answers 0 with the child's id
/// in `pid`, or the error number; the caller waits for the child and destroys `actions`.
int spawnProgram(pid_t& pid, char* const argv[], posix_spawn_file_actions_t* actions = nullptr,
                 char* const environment[] = nullptr);

} // namespace gale
