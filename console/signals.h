// Signals for the terminal layer, free of any terminal library. A handler
// does only what is safe there: it notes the signal and writes one byte to a
// pipe, so that a poll() on the terminal and that pipe wakes at once, even
// when the signal came just before the poll began. The work is done later,
// outside the handler.
#pragma once

namespace havrel::console::signals {

// The pipe's read end for poll(); opened on first use, -1 if it cannot be.
int wakeDescriptor();
void wake();         // from a handler: one byte into the pipe
void drainWakes();   // takes every byte written so far

// Wraps the handler the signal has now (curses' own, say): `before`, that
// handler, then `after`, then a wake; `before` and `after` may be null and
// must be safe in a handler. A signal that is ignored or has its default
// action is left alone.
void chain(int signalNumber, void (*before)(int), void (*after)(int));

// Calls handler (safe in a handler) and then wakes, for a signal whose
// default action is to be kept as well: continuing after a stop.
void watch(int signalNumber, void (*handler)(int));

// For every signal that ends the process by default (hang-up, interrupt,
// quit, termination, the faults, the timers, the user and real-time
// signals): give the terminal back, then end by the signal's default
// action, so that the exit status names it. Only signals still at their
// default are taken: one the user ignores (nohup) stays ignored, and a
// handler set up before main stays.
void installEndingHandlers(void (*giveBack)());

}  // namespace havrel::console::signals
