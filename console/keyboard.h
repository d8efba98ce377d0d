// The console's keyboard: a queue of key codes. A key with a character is its
// byte; a key without one is 0 followed by its PC scan code. The terminal's
// key reader fills the queue; tests fill it directly.
#pragma once

#include <cstdint>

namespace havrel::console {

// Scan codes of the keys without a character, as the form expects them.
namespace scan {
inline constexpr std::uint8_t ShiftTab = 15;
inline constexpr std::uint8_t F1 = 59;
inline constexpr std::uint8_t F10 = 68;
inline constexpr std::uint8_t Home = 71;
inline constexpr std::uint8_t Up = 72;
inline constexpr std::uint8_t PageUp = 73;
inline constexpr std::uint8_t Left = 75;
inline constexpr std::uint8_t Right = 77;
inline constexpr std::uint8_t End = 79;
inline constexpr std::uint8_t Down = 80;
inline constexpr std::uint8_t PageDown = 81;
inline constexpr std::uint8_t Insert = 82;
inline constexpr std::uint8_t Delete = 83;
}  // namespace scan

inline constexpr std::uint8_t KeyBackspace = 8;
inline constexpr std::uint8_t KeyTab = 9;
inline constexpr std::uint8_t KeyEnter = 13;
inline constexpr std::uint8_t KeyEscape = 27;

// True when readKey would not wait. Called over and over with nothing
// there, it sleeps on the terminal first (see QuietChecks below).
bool keyWaiting();
std::uint8_t readKey();  // waits for a key; with no backend and no key queued, gives 0

// What the terminal layer lends the console. Unset in tests, where the cell
// memory and the key queue are all there is.
struct Backend {
    // Takes over the terminal; called once the data file has been found, so
    // that the messages before it still reach a plain standard output.
    // Gives false, having said why on standard error, when there is no
    // terminal to take (standard input or output not one, unknown type).
    bool (*start)() = nullptr;
    // Shows the cell memory, then reads pending input into the key queue and
    // the mouse adapter; with waitMs 0 without waiting, with waitMs
    // negative waiting until something arrives if nothing was there.
    void (*pump)(int waitMs) = nullptr;
};
void setBackend(const Backend& backend);
bool startBackend();         // false when the backend could not start; true without one
void pumpInput(int waitMs);  // no-op without a backend

void pushKey(std::uint8_t code);
void pushExtendedKey(std::uint8_t scanCode);
void clearKeys();
int pendingKeys();  // codes in the queue not yet read
int keyRoom();      // codes the queue can still take

// The form's loops poll the keyboard and the mouse over and over; the
// checks below let them sleep instead, without changing what they do. Each
// turn of a loop is decided by the form's state and the input alone, and no
// loop makes more than two checks a turn. So after QuietChecks checks in a
// row that found nothing new, the loop has gone round once with no input,
// the state is where another turn changes nothing, and the next check may
// block until the terminal has more.
inline constexpr int QuietChecks = 4;
void inputTaken();         // a key queued or read, a mouse change, the pointer moved
bool quietCheck();         // counts a check that found nothing; true when it may block

}  // namespace havrel::console
