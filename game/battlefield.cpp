// The battlefield scene. The ground is drawn in its four attributes so that the ground animation
// can light it through the palette alone; nothing here is ever redrawn during a game.
#include "game/battlefield.h"

#include <cmath>
#include <cstddef>

#include "game/attributes.h"

namespace game {

namespace {

constexpr float kSceneBuildColour = 5;  // attributes 1-6 all show in it while the scene is built
constexpr float kTextColour = 4;        // the text, for the rest of the game
constexpr float kGroundLineGrowth = 0.4f;

std::size_t index(Wide k) {
  return static_cast<std::size_t>(k);
}

// The stripe offset in the gap below ground line k: a quarter of the gap, rounded to single.
void storeQuarterGap(Context& c, float& d, float k) {
  const auto& g = c.s.groundLineY;
  c.store(d, (wide(g[index(wide(k) + 1)]) - g[index(k)]) / 4);
}

void drawGroundRow(Context& c, Wide y, float attribute) {
  c.screen().drawLine({0, single(y)}, {639, single(y)}, attribute);
}

}  // namespace

// Each step shares its line with the dispatch point before it.
// clang-format off
void drawBattlefield(Context& c) {
  auto& s = c.s;
  auto& screen = c.screen();

  float i = 0;
  c.dispatch(); c.startCount(i, 1);
  while (i <= 6) {
    c.dispatch(); screen.setPalette(i, kSceneBuildColour);
    c.dispatch(); c.count(i);
  }

  c.dispatch(); screen.drawLine({0, 259}, {639, 259}, kHorizonAttribute);

  // Ground lines, ever further apart towards the viewer: o grows by 2^g with g = 1, 1.4, 1.8, ...
  float o = 0, g = 0, k = 0, y0 = 0;
  c.dispatch(); c.store(o, 0);
  c.dispatch(); c.store(g, 1);
  c.dispatch(); c.store(k, 0);
  c.dispatch(); c.startCount(y0, 260);
  while (y0 <= 290) {
    c.dispatch(); drawGroundRow(c, wide(y0) + o, kGroundLineAttribute);
    c.dispatch(); c.store(s.groundLineY[index(k)], wide(y0) + o);
    c.dispatch(); c.store(k, wide(k) + 1);
    c.dispatch(); c.store(o, wide(o) + std::pow(2.0L, wide(g)));
    c.dispatch(); c.store(g, wide(g) + kGroundLineGrowth);
    c.dispatch(); c.count(y0, 3);
  }

  // Three stripes in each gap, at one, two and three quarters of it.
  float d = 0;
  c.dispatch(); c.startCount(k, 0);
  while (k <= 9) {
    c.dispatch(); storeQuarterGap(c, d, k);
    c.dispatch(); drawGroundRow(c, wide(s.groundLineY[index(k)]) + d, kQuarterStripeAttribute);
    c.dispatch(); c.count(k);
  }
  c.dispatch(); c.startCount(k, 0);
  while (k <= 9) {
    c.dispatch(); storeQuarterGap(c, d, k);
    c.dispatch(); c.store(d, wide(d) * 2);
    c.dispatch(); drawGroundRow(c, wide(s.groundLineY[index(k)]) + d, kHalfStripeAttribute);
    c.dispatch(); c.count(k);
  }
  c.dispatch(); c.startCount(k, 0);
  while (k <= 9) {
    c.dispatch(); storeQuarterGap(c, d, k);
    c.dispatch(); c.store(d, wide(d) * 3);
    c.dispatch(); drawGroundRow(c, wide(s.groundLineY[index(k)]) + d, kThreeQuarterStripeAttribute);
    c.dispatch(); c.count(k);
  }

  // The grid: 107 lines that all point at (326, 181); the display clips what lies off the screen.
  float t = 0, b = 0;
  c.dispatch(); c.store(t, 3);
  c.dispatch(); c.startCount(b, 0);
  while (b <= 1280) {
    c.dispatch(); screen.drawLine({single(wide(b) - 320), 339}, {t, 260}, kHorizonAttribute);
    c.dispatch(); c.store(t, wide(t) + 6);
    c.dispatch(); c.count(b, 12);
  }

  c.dispatch(); screen.resetPalette();
  c.dispatch(); screen.fillBox({0, 330}, {639, 350}, kBackgroundAttribute);
  c.dispatch(); screen.setPalette(kTextAttribute, kTextColour);
  c.dispatch(); screen.drawBox({0, 20}, {639, 330}, kFrameAttribute);
}
// clang-format on

void clearSky(Context& c) {
  c.screen().fillBox(kSkyTopLeft, kSkyBottomRight, kBackgroundAttribute);
}

}  // namespace game
