// STUB: to be replaced by the display implementation.
#include "services/screen.h"

namespace services {

Screen::Screen(EmulatedClock& clock) : clock_(&clock) {}
void Screen::setGraphicsMode() {}
void Screen::setKeyLabelLine(bool) {}
void Screen::clearScreen() {}
void Screen::setPalette(float, float) {}
void Screen::resetPalette() {}
void Screen::drawLine(Point, Point, float) {}
void Screen::drawBox(Point, Point, float) {}
void Screen::fillBox(Point, Point, float) {}
void Screen::drawCircle(Point, float, float) {}
void Screen::locateText(float, float) {}
void Screen::printText(std::string_view) {}
void Screen::printLine(std::string_view) {}
void Screen::printNumber(float) {}
void Screen::tabTo(float) {}

}  // namespace services
