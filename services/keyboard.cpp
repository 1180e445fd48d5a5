// STUB: to be replaced by the keyboard implementation.
#include "services/keyboard.h"

namespace services {

struct Keyboard::State {};

Keyboard::Keyboard(EmulatedClock& clock) : clock_(&clock), state_(std::make_unique<State>()) {}
Keyboard::~Keyboard() = default;
void Keyboard::recordScanByte(std::uint8_t, std::optional<std::uint8_t>) {}
void Keyboard::resetKeyTraps() {}
void Keyboard::armKeyTrap(int) {}
void Keyboard::bindKeyHandler(int, KeyHandler) {}
void Keyboard::pollEvents() {}
std::string Keyboard::readKey() { return {}; }
bool Keyboard::paused() const { return false; }

}  // namespace services
