// How the curses backend includes curses: with its wide-character calls.
// Only the files of console/curses/ include this; nothing else in the
// system knows a terminal library.
#pragma once

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <curses.h>
