// Releasing an ImageRecord's blocks, for code that decodes pictures
// repeatedly (tools, tests); the show keeps its records for the whole run.
#include "assets/image.h"

#include <cstdlib>

void image_free(ImageRecord* record) {
  std::free(record->pixels);
  std::free(record->pal_planes);
  std::free(record->pal_dac);
  *record = ImageRecord{};
}
