// Stand-in where the baseline's headers are missing (see AggBaseline.h).
#include "bench/raster/AggBaseline.h"

namespace raster_bench {

bool AggBaseline::Available() { return false; }
bool AggBaseline::Supports(const Scene&) { return false; }
void AggBaseline::Draw(const Scene&, uint32_t*) {}

}  // namespace raster_bench
