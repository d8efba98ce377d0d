// How console/ includes curses: with its wide-character calls. Only the
// terminal presenter, the key reader and the mouse adapter include this.
#pragma once

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <curses.h>
