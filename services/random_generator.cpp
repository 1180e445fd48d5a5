// STUB: to be replaced by the generator.
#include "services/random_generator.h"

namespace services {

void RandomGenerator::seedFromClock(std::uint32_t) {}
float RandomGenerator::randomUnit() { return 0; }

}  // namespace services
