#pragma once

// Stops this whole program for `ms` (SIGSTOP, then SIGCONT from a child of its own), as a machine that
// stalls the player does; returns once it goes on.
void stopThisProgramFor(int ms);
